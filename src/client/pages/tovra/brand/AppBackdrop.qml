import QtQuick
import Tovra.Pages.Brand

// The backdrop behind every screen of the shell: a soft vertical gradient
// between shades of the page colour. Its stops are opaque, so it is the one
// quad drawn here: a plain fill beneath would be drawn, unseen, again for
// every frame the window makes. It only draws; having no input handlers, it
// leaves every pointer event to what lies beneath.
Item {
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
