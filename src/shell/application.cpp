#include "shell/application.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QStyleFactory>

#include "shell/artwork.h"
#include "shell/icon_pixmap.h"
#include "shell/qt_text.h"
#include "shell/window_loop.h"

namespace shell {
namespace {

int g_no_argc = 1;
char g_program_name[] = "tunewell";
char* g_no_argv[] = {g_program_name, nullptr};

}  // namespace

struct Application::Impl {
  Impl(int& argc, char** argv) : app(argc, argv) {
    QApplication::setApplicationName(QStringLiteral("Tunewell"));
    QApplication::setDesktopFileName(QStringLiteral("org.tunewell.tunewell"));
    // The runtime ends the loop when the last window is gone, hidden ones included.
    QApplication::setQuitOnLastWindowClosed(false);
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
      QApplication::setStyle(fusion);
    // Without this Qt falls back to the Japanese shapes of the CJK font.
    QFont font(QString::fromLatin1(kCjkFamily));
    font.setPixelSize(13);
    // Bold text (list headers, the lyric line) is emboldened from this face,
    // so the font's bold face is never loaded (see font_of).
    font.setStyleName(QStringLiteral("Regular"));
    QApplication::setFont(font);
    QApplication::setWindowIcon(QIcon(icon_pixmap(app_icon_png())));
  }
  QApplication app;
  // Network waits keep serving the windows' events (platform/window_thread.h).
  WindowLoop loop;
};

Application::Application(int& argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv)) {}

Application::Application() : impl_(std::make_unique<Impl>(g_no_argc, g_no_argv)) {}

Application::~Application() = default;

}  // namespace shell
