#pragma once
// Keeps a test run's user settings (the windows' placement) away from the
// user's real ones and from other test runs.
#include <QString>

// `folder` is the run's own folder for settings kept in files. False when no
// sandbox could be made.
bool sandboxUserSettings(const QString& folder);
