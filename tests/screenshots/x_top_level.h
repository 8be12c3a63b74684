#pragma once
// Top-level windows of another process on the X screen, found as a person
// would see them: mapped, with their title, where the server shows them.
#include <QRect>
#include <QString>

#include <optional>

namespace tovra::screenshots {

// The area (in root coordinates) of the first mapped top-level window of the
// process with the title, or none. Needs the xcb platform.
std::optional<QRect> findTopLevel(qint64 pid, const QString& title);

} // namespace tovra::screenshots
