// Feeds arbitrary bytes through the converter's input path (a pipe opened by
// the file layer with a limit, then the bytes as values, written with their
// exact texts) and checks that whatever comes in, the document is
// well-formed, valid against the envelope schema, and has one Point line per
// byte.
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "audio/byte_values.h"
#include "audio/envelope_writer.h"
#include "envelope/conversion_error.h"
#include "files/input_file.h"

namespace {

constexpr std::int64_t kLimit = 4096;

class DocumentSink final : public morvelin::envelope::TextSink,
                           public morvelin::envelope::DocumentSinks {
 public:
  morvelin::envelope::TextSink& Begin(std::int64_t /*number*/, std::int64_t /*count*/) override {
    return *this;
  }
  void Finish() override {}
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void Clear() override { document_.clear(); }
  void AppendLine(std::string_view line) override {
    document_.append(line).push_back('\n');
    ++lines_;
  }
  void Rollback() override { Fail("a run over readable bytes rolled back"); }
  const std::string& document() const { return document_; }
  std::size_t lines() const { return lines_; }

  [[noreturn]] static void Fail(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::abort();
  }

 private:
  std::string document_;
  std::size_t lines_ = 0;
};

xmlSchemaPtr LoadSchema() {
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(MORVELIN_SCHEMA_PATH);
  xmlSchemaPtr schema = xmlSchemaParse(parser);
  xmlSchemaFreeParserCtxt(parser);
  if (schema == nullptr) DocumentSink::Fail("cannot load " MORVELIN_SCHEMA_PATH);
  return schema;
}

xmlSchemaPtr schema = nullptr;  // loaded once: parsing it per input would dominate the run

std::unique_ptr<morvelin::envelope::ByteSource> OpenThroughPipe(const std::uint8_t* data,
                                                                std::size_t size) {
  int fds[2];
  if (::pipe(fds) != 0) DocumentSink::Fail("pipe");
  // The fuzzer's inputs stay under the pipe's buffer, so one write cannot block.
  if (size > 0 && ::write(fds[1], data, size) != static_cast<ssize_t>(size)) {
    DocumentSink::Fail("write");
  }
  ::close(fds[1]);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fds[0]};
  return morvelin::files::OpenInput("/proc/self/fd/" + std::to_string(fds[0]), kLimit);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  schema = LoadSchema();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 60000) return -1;  // keep the single pipe write from blocking
  DocumentSink text;
  try {
    const std::unique_ptr<morvelin::envelope::ByteSource> input = OpenThroughPipe(data, size);
    morvelin::audio::ByteValues values(*input, 22050);
    morvelin::audio::ExactByteTexts texts;
    morvelin::audio::WriteEnvelopes(values, {}, texts, text);
  } catch (const morvelin::envelope::ConversionError&) {
    if (size != 0 && size <= static_cast<std::size_t>(kLimit)) {
      DocumentSink::Fail("refused an input within the limits");
    }
    return 0;
  }
  if (size == 0 || size > static_cast<std::size_t>(kLimit)) {
    DocumentSink::Fail("converted an input outside the limits");
  }
  if (text.lines() != size + 9) DocumentSink::Fail("not one Point line per byte");

  xmlDocPtr document =
      xmlReadMemory(text.document().data(), static_cast<int>(text.document().size()),
                    "envelope.xml", nullptr, XML_PARSE_NONET);
  if (document == nullptr) DocumentSink::Fail("document is not well-formed");
  xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt(schema);
  const int invalid = xmlSchemaValidateDoc(validator, document);
  xmlSchemaFreeValidCtxt(validator);
  xmlFreeDoc(document);
  if (invalid != 0) DocumentSink::Fail("document does not validate against the schema");
  return 0;
}
