// The QML modules of the views and the pages are static plug-ins: imported
// once here for every test of the binary that loads QML.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tovra_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tovra_PagesPlugin)
