// Preloaded into the `tarnwick` host by the host tests: every application
// object that the library makes gets a driver playing the steps of the
// TARNWICK_DRIVER variable (comma-separated, see designer_driver.h).

#include "designer_driver.h"

#include <QCoreApplication>

namespace {

void StartDriver()
{
    const QStringList steps = qEnvironmentVariable("TARNWICK_DRIVER").split(',', Qt::SkipEmptyParts);
    new DesignerDriver(steps, QCoreApplication::instance());
}

__attribute__((constructor)) void RegisterDriver() { qAddPreRoutine(StartDriver); }

} // namespace
