/*
 * Runs Qt's event loop by hand for about ms milliseconds, or one round when ms is 0, also flushing
 * deferred deletions each round.
 */
#include "support/serve_events.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>

namespace testing_support {

void process_events(int ms) {
  QElapsedTimer clock;
  clock.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, std::max(1, ms));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  } while (clock.elapsed() < ms);
}

}  // namespace testing_support
