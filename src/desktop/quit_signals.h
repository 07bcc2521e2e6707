#pragma once
// The desktop's requests to end: SIGTERM at logout or shutdown, SIGHUP when
// the terminal goes, SIGINT for Ctrl+C. Each is turned into a call on the
// window thread, so the program ends as its close button ends it (the session
// written first). A second signal of the same kind ends it at once.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace desktop {

class QuitSignals : public QObject {
 public:
  // At most one at a time; `quit` runs on the window thread.
  explicit QuitSignals(std::function<void()> quit);
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  std::function<void()> quit_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace desktop
