// The floor of Tunewell's own stack, for bench/run-all: a bare Qt 6 window and
// a GStreamer playbin, nothing else. Its memory beside Tunewell's says how much
// of Tunewell's is the program itself.
//
//   stack_floor URI     shows an empty window named "Tunewell floor"; a line
//                       "play" on standard input plays URI through playbin into
//                       the desktop's sound server (audio only, as Tunewell)
//
// GStreamer is started at once, as Tunewell warms it at start.
#include <gst/gst.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  gst_init(nullptr, nullptr);
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Tunewell floor"));
  window.resize(868, 520);
  window.show();

  GstElement* playbin = nullptr;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[64];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      input.setEnabled(false);
      return;
    }
    if (playbin || std::string(buffer, static_cast<std::size_t>(n)).rfind("play", 0) != 0) return;
    playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin) return;
    constexpr guint kAudioOnly = 0x2;
    g_object_set(playbin, "uri", argv[1], "flags", kAudioOnly, nullptr);
    gst_element_set_state(playbin, GST_STATE_PLAYING);
  });
  const int rc = app.exec();
  if (playbin) {
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
  }
  return rc;
}
