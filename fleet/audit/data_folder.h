#pragma once
// The user's data folder of the tool and the windows alike: the remembered
// inventory and the audit log live there. On Linux $XDG_DATA_HOME/veltra
// (~/.local/share/veltra), on Windows %LOCALAPPDATA%\veltra; the environment
// variable VELTRA_DATA_DIR names another folder (a site's own records, a
// test's scratch folder).
#include <QString>

namespace veltra::fleet {

QString data_folder();

// The name of a file in the data folder.
QString data_file(const QString& name);

}  // namespace veltra::fleet
