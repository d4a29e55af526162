#pragma once

#include <cstdint>
#include <optional>

#include "envelope_document.h"
#include "sinks.h"
#include "value_stream.h"

namespace morvelin::audio {

// How a stream of values becomes envelope documents.
struct DocumentLayout {
  EnvelopeStyle style;
  // Points per document, the last one holding what is left; 0 puts every
  // point in one document.
  std::int64_t points_per_document = 0;
  // The time from one point to the next (256 / points a line): point i of a
  // document stands at time i x spacing, and the document's Length spans
  // its points' times as if every time had a point.
  std::int64_t point_spacing = 1;
  // Drops points within this distance of the line between the kept ones
  // (see Reduction); `Length` stays the same.
  std::optional<double> reduce_tolerance;
};

// How many documents `values` make under `layout`.
std::int64_t DocumentCount(std::int64_t value_count, const DocumentLayout& layout);

// Writes `values` as envelope documents: each value becomes a point whose
// time counts from the start of its document and whose value is the float
// nearest to it. Each document drives its sink as a conversion run does (see
// TextSink), including the roll-back when it fails; documents finished
// before a failure stay. A document spans at most 2,147,483,647 times. Returns
// how many points were written over all documents, fewer than the values
// where they were reduced.
std::int64_t WriteEnvelopes(ValueStream& values, const DocumentLayout& layout,
                            DocumentSinks& sinks);

}  // namespace morvelin::audio
