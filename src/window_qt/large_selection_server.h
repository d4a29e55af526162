#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPointer>

#include <cstdint>
#include <vector>

namespace morvelin::window_qt {

// Hands a large text on X11's CLIPBOARD and PRIMARY selections to other
// programs in pieces (the INCR protocol), as xclip does. Qt's own X11
// clipboard sends a text of up to 16 MiB as one property: the reader then
// gets it in one piece, with a fresh buffer of its size and a copy of it,
// which made a paste from the window take 1.1 to 1.5 times as long as the
// same paste from xclip. Smaller texts, other formats and other data stay
// with Qt. Does nothing where the platform is not X11.
class LargeSelectionServer final : public QAbstractNativeEventFilter {
 public:
  LargeSelectionServer();
  ~LargeSelectionServer() override;
  LargeSelectionServer(const LargeSelectionServer&) = delete;
  LargeSelectionServer& operator=(const LargeSelectionServer&) = delete;

  // `clipboard_data` was just put on the clipboard, and `selection_data` on
  // the selection (or nullptr). Requests for their plain text are served from
  // here while the clipboard and the selection still hold them; the text is
  // theirs, and goes with them.
  void Offer(QMimeData* clipboard_data, QMimeData* selection_data);

  bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

  // The pieces a large text is sent in: of 256 KiB to 4 MiB, 512 KiB made
  // the quickest paste of a pattern's worth (bench/README.md).
  static constexpr qsizetype kPieceBytes = qsizetype{1} << 19;

 private:
  // One reader's paste: the text it asked for goes on even when another is
  // offered meanwhile.
  struct Transfer {
    std::uint32_t requestor;
    std::uint32_t property;
    QByteArray text;
    qsizetype sent;
    QElapsedTimer idle;
  };

  bool ServeRequest(const void* request);
  bool SendNextPiece(const void* notify);
  void DropStaleTransfers();

  void* connection_ = nullptr;  // xcb_connection_t, Qt's own
  std::uint32_t clipboard_atom_ = 0;
  std::uint32_t utf8_atom_ = 0;
  std::uint32_t incr_atom_ = 0;
  QPointer<QMimeData> clipboard_data_;
  QPointer<QMimeData> selection_data_;
  std::vector<Transfer> transfers_;
};

}  // namespace morvelin::window_qt
