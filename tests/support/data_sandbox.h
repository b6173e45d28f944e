#pragma once
// Keeps a test run's remembered inventory and audit log away from the user's
// real data folder and from other test runs.
#include <QString>

// Points the data folder of the programs (and of every program the test
// starts) into `folder`. False when the environment could not be changed.
bool sandboxUserData(const QString& folder);
