#include "audio/tapped.h"

#include <algorithm>

namespace morvelin::audio {

Tapped::Tapped(ValueStream& source, std::int64_t points, SourceWatcher& watcher)
    : source_(source),
      watcher_(watcher),
      step_(static_cast<double>(points) /
            static_cast<double>(std::max<std::int64_t>(1, source.size()))) {
  watcher_.Spread(points, static_cast<double>(source.size()) / source.rate());
}

std::size_t Tapped::Read(std::span<double> into) {
  const std::size_t got = source_.Read(into);
  if (got > 0) watcher_.Values(static_cast<double>(next_) * step_, step_, into.first(got));
  next_ += static_cast<std::int64_t>(got);
  return got;
}

}  // namespace morvelin::audio
