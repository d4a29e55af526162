#include "watched_sinks.h"

namespace morvelin::cli {

class WatchedSinks::Tee final : public TextSink {
 public:
  Tee(TextSink& text, DocumentWatcher& watcher) : text_(text), watcher_(watcher) {}

  void Prepare(const std::string& name, const DocumentSize& size) override {
    text_.Prepare(name, size);
  }
  void BeginUpdate() override { text_.BeginUpdate(); }
  void EndUpdate() override { text_.EndUpdate(); }
  void Clear() override { text_.Clear(); }
  void AppendLine(std::string_view line) override {
    text_.AppendLine(line);
    watcher_.Lines(line);
  }
  std::span<char> LineRoom(std::size_t bytes) override { return room_ = text_.LineRoom(bytes); }
  void CommitLines(std::size_t bytes) override {
    // Seen before the output takes them: it may write its room out and reuse it.
    watcher_.Lines(std::string_view(room_.data(), bytes));
    text_.CommitLines(bytes);
  }
  void Rollback() override { text_.Rollback(); }

 private:
  TextSink& text_;
  DocumentWatcher& watcher_;
  std::span<char> room_;
};

WatchedSinks::WatchedSinks(DocumentSinks& sinks, DocumentWatcher& watcher)
    : sinks_(sinks), watcher_(watcher) {}

WatchedSinks::~WatchedSinks() = default;

TextSink& WatchedSinks::Begin(std::int64_t number, std::int64_t count) {
  TextSink& text = sinks_.Begin(number, count);
  watcher_.Begin(number, count);
  tee_ = std::make_unique<Tee>(text, watcher_);
  return *tee_;
}

void WatchedSinks::Finish() {
  sinks_.Finish();
  tee_.reset();
  watcher_.Finish();
}

}  // namespace morvelin::cli
