import QtQuick
import Tovra.Pages.Brand

// The backdrop behind every screen of the shell: the page colour under a
// soft vertical gradient. It only draws; having no input handlers, it leaves
// every pointer event to what lies beneath.
Rectangle {
    color: ShellTheme.pageColor

    Rectangle {
        objectName: "backdropGradient"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: ShellTheme.dark ? "#151B23" : "#F8FAFD" }
            GradientStop { position: 0.5; color: ShellTheme.dark ? "#1B222C" : "#FFFFFF" }
            GradientStop { position: 1.0; color: ShellTheme.dark ? "#151B23" : "#F3F7FA" }
        }
    }
}
