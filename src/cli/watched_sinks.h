#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "sinks.h"

namespace morvelin::cli {

// Sees the documents of a run as they go to their output, without a say in
// what is written.
class DocumentWatcher {
 public:
  virtual ~DocumentWatcher() = default;
  // Document `number` (from 1) of `count` begins.
  virtual void Begin(std::int64_t number, std::int64_t count) = 0;
  // Lines the output took, each ending in "\n" but perhaps the last.
  virtual void Lines(std::string_view lines) = 0;
  // The document is whole in its output.
  virtual void Finish() = 0;
};

// Passes each document on to `sinks` and shows its lines to `watcher`.
class WatchedSinks final : public DocumentSinks {
 public:
  WatchedSinks(DocumentSinks& sinks, DocumentWatcher& watcher);
  ~WatchedSinks() override;

  TextSink& Begin(std::int64_t number, std::int64_t count) override;
  void Finish() override;

 private:
  class Tee;

  DocumentSinks& sinks_;
  DocumentWatcher& watcher_;
  std::unique_ptr<Tee> tee_;
};

}  // namespace morvelin::cli
