#include "support/sound_fixtures.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace morvelin::test_support {
namespace {

// libsndfile writes into this vector through its virtual I/O.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  sf_count_t position = 0;

  static MemoryFile& Of(void* user) { return *static_cast<MemoryFile*>(user); }
  static sf_count_t Length(void* user) { return static_cast<sf_count_t>(Of(user).bytes.size()); }
  static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    MemoryFile& file = Of(user);
    const sf_count_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? file.position
                                                 : static_cast<sf_count_t>(file.bytes.size());
    file.position = base + offset;
    return file.position;
  }
  static sf_count_t Read(void* to, sf_count_t count, void* user) {
    MemoryFile& file = Of(user);
    const sf_count_t size = static_cast<sf_count_t>(file.bytes.size());
    const sf_count_t got = std::clamp<sf_count_t>(size - file.position, 0, count);
    std::memcpy(to, file.bytes.data() + file.position, static_cast<std::size_t>(got));
    file.position += got;
    return got;
  }
  static sf_count_t Write(const void* from, sf_count_t count, void* user) {
    MemoryFile& file = Of(user);
    const auto end = static_cast<std::size_t>(file.position + count);
    if (file.bytes.size() < end) file.bytes.resize(end);
    std::memcpy(file.bytes.data() + file.position, from, static_cast<std::size_t>(count));
    file.position += count;
    return count;
  }
  static sf_count_t Tell(void* user) { return Of(user).position; }
};

template <typename Sample, typename Writer>
std::vector<std::uint8_t> Write(SoundFormat format, std::int64_t frames,
                                const std::function<Sample(std::int64_t, int)>& sample,
                                Writer write) {
  MemoryFile file;
  SF_VIRTUAL_IO io{&MemoryFile::Length, &MemoryFile::Seek, &MemoryFile::Read, &MemoryFile::Write,
                   &MemoryFile::Tell};
  SF_INFO info{};
  info.samplerate = format.rate;
  info.channels = format.channels;
  info.format = format.format;
  SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
  if (sound == nullptr)
    throw std::runtime_error(std::string("sf_open_virtual: ") + sf_strerror(nullptr));
  std::vector<Sample> frame(static_cast<std::size_t>(format.channels));
  for (std::int64_t i = 0; i < frames; ++i) {
    for (int c = 0; c < format.channels; ++c) frame[static_cast<std::size_t>(c)] = sample(i, c);
    if (write(sound, frame.data(), 1) != 1) {
      sf_close(sound);
      throw std::runtime_error("libsndfile did not write a frame");
    }
  }
  sf_close(sound);
  return file.bytes;
}

}  // namespace

std::optional<SoundFormat> Mp3Format() {
  SF_INFO info{.frames = 0,
               .samplerate = 44100,
               .channels = 1,
               .format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
               .sections = 0,
               .seekable = 0};
  if (sf_format_check(&info) == 0) return std::nullopt;
  return SoundFormat{info.format, info.samplerate, info.channels};
}

std::vector<std::uint8_t> WriteSound(SoundFormat format, std::int64_t frames,
                                     const std::function<double(std::int64_t, int)>& sample) {
  return Write<double>(format, frames, sample, &sf_writef_double);
}

std::vector<std::uint8_t> WriteSoundCodes(
    SoundFormat format, std::int64_t frames,
    const std::function<std::int32_t(std::int64_t, int)>& code) {
  return Write<std::int32_t>(format, frames, code, &sf_writef_int);
}

std::vector<double> DecodeSound(const std::vector<std::uint8_t>& sound) {
  MemoryFile file{sound, 0};
  SF_VIRTUAL_IO io{&MemoryFile::Length, &MemoryFile::Seek, &MemoryFile::Read, &MemoryFile::Write,
                   &MemoryFile::Tell};
  SF_INFO info{};
  SNDFILE* decoder = sf_open_virtual(&io, SFM_READ, &info, &file);
  if (decoder == nullptr)
    throw std::runtime_error(std::string("sf_open_virtual: ") + sf_strerror(nullptr));
  std::vector<double> frames;
  std::vector<double> frame(static_cast<std::size_t>(info.channels));
  while (sf_readf_double(decoder, frame.data(), 1) == 1) {
    double sum = 0;
    for (const double sample : frame) sum += sample;
    frames.push_back(sum / info.channels);
  }
  sf_close(decoder);
  return frames;
}

std::vector<double> ReadAll(audio::ValueStream& stream, std::size_t block) {
  std::vector<double> values;
  std::vector<double> buffer(block);
  for (std::size_t got; (got = stream.Read(buffer)) > 0;) {
    values.insert(values.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  return values;
}

}  // namespace morvelin::test_support
