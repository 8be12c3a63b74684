// Cost of turning a service notice into the lines the announcement dialog
// shows, for a plain notice and for the worst content the length cap lets
// through: the work must grow with the text's length, not its square.
#include "pages/tovra/brand/notice_content.h"

#include <benchmark/benchmark.h>

using namespace tovra::pages::brand;
using namespace Qt::StringLiterals;

namespace {

void readNotice(benchmark::State& state, QString content)
{
    for (auto _ : state) {
        const QString plain = plainNoticeContent(content);
        benchmark::DoNotOptimize(noticeBodyLayout(u"公告"_s, plain));
    }
    state.SetBytesProcessed(state.iterations() * content.size() * 2);
}

QString ordinary()
{
    return u"<p>【维护通知】</p><p>⚠️ 今晚 23:00 起维护约 30 分钟</p><p>- - - -</p>"
           u"<p>✅ 维护后请刷新节点</p><p>&amp; 感谢支持 &lt;3</p>"_s;
}

BENCHMARK_CAPTURE(readNotice, ordinary, ordinary());
BENCHMARK_CAPTURE(readNotice, unclosedTags, u"<"_s.repeated(int(maxNoticeContentLength)));
BENCHMARK_CAPTURE(readNotice, nestedTags,
                  u"<div>"_s.repeated(int(maxNoticeContentLength / 11)) + u"x"_s
                      + u"</div>"_s.repeated(int(maxNoticeContentLength / 11)));
BENCHMARK_CAPTURE(readNotice, openBreaks, (u"<"_s + u" "_s.repeated(999)).repeated(100));
BENCHMARK_CAPTURE(readNotice, manyLines, u"行\n"_s.repeated(int(maxNoticeContentLength / 2)));

} // namespace

BENCHMARK_MAIN();
