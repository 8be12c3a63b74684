/*
 * Formats a sample's two rates and compares the finished texts, not the numbers, so that rates
 * which differ but read the same leave the meter untouched.
 */
#include "pages/tovra/home/home_speed.h"

#include "common/num_ext.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::home {

namespace {

QString speedText(double bytesPerSecond) { return show(traffic(bytesPerSecond)) + u"/s"_s; }

} // namespace

void HomeSpeed::take(const Traffic& last)
{
    QString up = speedText(last.up);
    QString down = speedText(last.down);
    if (up == upload_ && down == download_)
        return;
    upload_ = std::move(up);
    download_ = std::move(down);
    Q_EMIT speedChanged();
}

} // namespace tovra::pages::home
