#include "window_qt/large_selection_server.h"

#include <xcb/xcb.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace morvelin::window_qt {
namespace {

// A reader that stops taking pieces is given up after this long, as Qt gives
// up its own transfers.
constexpr qint64 kAbandonedAfterMs = 5000;

xcb_connection_t* X11Connection() {
  auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

void WatchProperties(xcb_connection_t* connection, xcb_window_t window, bool watch) {
  const std::uint32_t mask = watch ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_NO_EVENT;
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

}  // namespace

LargeSelectionServer::LargeSelectionServer() {
  xcb_connection_t* connection = X11Connection();
  if (connection == nullptr) return;
  connection_ = connection;
  clipboard_atom_ = InternAtom(connection, "CLIPBOARD");
  utf8_atom_ = InternAtom(connection, "UTF8_STRING");
  incr_atom_ = InternAtom(connection, "INCR");
  QCoreApplication::instance()->installNativeEventFilter(this);
}

LargeSelectionServer::~LargeSelectionServer() {
  if (connection_ != nullptr && QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->removeNativeEventFilter(this);
  }
}

void LargeSelectionServer::Offer(QMimeData* clipboard_data, QMimeData* selection_data) {
  clipboard_data_ = clipboard_data;
  selection_data_ = selection_data;
}

bool LargeSelectionServer::nativeEventFilter(const QByteArray& event_type, void* message,
                                             qintptr* /*result*/) {
  if (connection_ == nullptr || event_type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  switch (event->response_type & ~0x80) {
    case XCB_SELECTION_REQUEST:
      return ServeRequest(event);
    case XCB_PROPERTY_NOTIFY:
      return SendNextPiece(event);
    default:
      return false;
  }
}

bool LargeSelectionServer::ServeRequest(const void* event) {
  const auto* request = static_cast<const xcb_selection_request_event_t*>(event);
  if (request->target != utf8_atom_ || request->property == XCB_ATOM_NONE) return false;
  const bool clipboard = request->selection == clipboard_atom_;
  if (!clipboard && request->selection != XCB_ATOM_PRIMARY) return false;
  // Anything put on it since, by the editor's own copy say, is Qt's to serve.
  const QMimeData* offered = clipboard ? clipboard_data_.data() : selection_data_.data();
  const QClipboard::Mode mode = clipboard ? QClipboard::Clipboard : QClipboard::Selection;
  if (offered == nullptr || QGuiApplication::clipboard()->mimeData(mode) != offered) return false;
  const QByteArray text = offered->data(QStringLiteral("text/plain"));
  if (text.size() <= kPieceBytes) return false;

  DropStaleTransfers();
  auto* connection = static_cast<xcb_connection_t*>(connection_);
  std::erase_if(transfers_, [request](const Transfer& transfer) {
    return transfer.requestor == request->requestor && transfer.property == request->property;
  });
  // The reader is watched before it learns of the transfer, so that its
  // first deletion is seen.
  WatchProperties(connection, request->requestor, true);
  const auto size = static_cast<std::uint32_t>(text.size());
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                      incr_atom_, 32, 1, &size);

  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request->time;
  notify.requestor = request->requestor;
  notify.selection = request->selection;
  notify.target = request->target;
  notify.property = request->property;
  // An event is sent as 32 bytes, more than the structure has.
  char padded[32] = {};
  static_assert(sizeof(notify) <= sizeof(padded));
  std::memcpy(padded, &notify, sizeof(notify));
  xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, padded);
  xcb_flush(connection);

  Transfer transfer{request->requestor, request->property, text, 0, {}};
  transfer.idle.start();
  transfers_.push_back(std::move(transfer));
  return true;
}

bool LargeSelectionServer::SendNextPiece(const void* event) {
  const auto* notify = static_cast<const xcb_property_notify_event_t*>(event);
  if (notify->state != XCB_PROPERTY_DELETE) return false;
  const auto transfer =
      std::find_if(transfers_.begin(), transfers_.end(), [notify](const Transfer& candidate) {
        return candidate.requestor == notify->window && candidate.property == notify->atom;
      });
  if (transfer == transfers_.end()) return false;

  // The reader took the last piece; an empty one tells it that was all.
  auto* connection = static_cast<xcb_connection_t*>(connection_);
  const qsizetype piece = std::min(kPieceBytes, transfer->text.size() - transfer->sent);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, transfer->requestor, transfer->property,
                      utf8_atom_, 8, static_cast<std::uint32_t>(piece),
                      transfer->text.constData() + transfer->sent);
  transfer->sent += piece;
  transfer->idle.restart();
  if (piece == 0) {
    WatchProperties(connection, transfer->requestor, false);
    transfers_.erase(transfer);
  }
  xcb_flush(connection);
  return true;
}

void LargeSelectionServer::DropStaleTransfers() {
  auto* connection = static_cast<xcb_connection_t*>(connection_);
  std::erase_if(transfers_, [connection](const Transfer& transfer) {
    if (transfer.idle.elapsed() < kAbandonedAfterMs) return false;
    WatchProperties(connection, transfer.requestor, false);
    return true;
  });
}

}  // namespace morvelin::window_qt
