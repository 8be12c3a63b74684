import QtQuick

// The frame's stage: an item laid over the frame's still picture, on which
// what changes often is drawn (see OnStage), so that it draws alone instead
// of the picture with it. It holds nothing of its own.
Item {
    // The dim of a shell dialog open over the frame, which the picture under
    // the stage has drawn into it; what is drawn on the stage takes it on
    // (OnStage.veil). Transparent while no dialog is open.
    property color veil: "transparent"
}
