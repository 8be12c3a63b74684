import QtQuick

// A list row that fades and slides in after its turn: index x step
// milliseconds, never less than 0 nor more than the maximum delay. Index 0
// starts at once.
TovraFadeSlideIn {
    property int index: 0
    property int maxDelayMs: 0
    property int stepMs: 0

    delay: Math.max(0, Math.min(index * stepMs, maxDelayMs))
}
