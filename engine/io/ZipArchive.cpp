// The desktop side of ZipArchive: libzip, with its consistency checks on.
#include "engine/io/ZipArchive.h"

#include <zip.h>

namespace plumora {
namespace {

std::string ZipErrorText(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  std::string text = zip_error_strerror(&err);
  zip_error_fini(&err);
  return text;
}

}  // namespace

struct ZipArchive::Impl {
  zip* archive = nullptr;
  ~Impl() {
    if (archive) zip_discard(archive);
  }
};

ZipArchive::ZipArchive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipArchive::~ZipArchive() = default;

Result<std::unique_ptr<ZipArchive>> ZipArchive::Open(const std::filesystem::path& file) {
  using R = Result<std::unique_ptr<ZipArchive>>;
  int code = 0;
  zip* archive = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!archive) return R::Fail(ZipErrorText(code));
  auto impl = std::make_unique<Impl>();
  impl->archive = archive;
  return R::Ok(std::unique_ptr<ZipArchive>(new ZipArchive(std::move(impl))));
}

Result<std::unique_ptr<ZipArchive>> ZipArchive::OpenMemory(std::span<const std::uint8_t> bytes) {
  using R = Result<std::unique_ptr<ZipArchive>>;
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  if (!source) {
    std::string why = zip_error_strerror(&err);
    zip_error_fini(&err);
    return R::Fail(why);
  }
  zip* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!archive) {
    std::string why = zip_error_strerror(&err);
    zip_error_fini(&err);
    zip_source_free(source);
    return R::Fail(why);
  }
  zip_error_fini(&err);
  auto impl = std::make_unique<Impl>();
  impl->archive = archive;
  return R::Ok(std::unique_ptr<ZipArchive>(new ZipArchive(std::move(impl))));
}

std::int64_t ZipArchive::Count() const { return zip_get_num_entries(impl_->archive, 0); }

bool ZipArchive::Stat(std::uint64_t index, ZipEntryInfo& info) const {
  zip_stat_t st;
  if (zip_stat_index(impl_->archive, index, 0, &st) != 0) return false;
  info.sizeKnown = (st.valid & ZIP_STAT_SIZE) != 0;
  info.compressedSizeKnown = (st.valid & ZIP_STAT_COMP_SIZE) != 0;
  info.size = info.sizeKnown ? st.size : 0;
  info.compressedSize = info.compressedSizeKnown ? st.comp_size : 0;
  return true;
}

std::int64_t ZipArchive::Locate(const std::string& name) const {
  return zip_name_locate(impl_->archive, name.c_str(), 0);
}

std::string ZipArchive::Read(std::uint64_t index, std::vector<std::uint8_t>& out) {
  zip_file_t* file = zip_fopen_index(impl_->archive, index, 0);
  if (!file) return std::string("open: ") + zip_strerror(impl_->archive);
  std::size_t got = 0;
  while (got < out.size()) {
    zip_int64_t n = zip_fread(file, out.data() + got, out.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // One more read reaches the end, which is where the CRC is checked, and shows
  // whether the data is longer than its header said.
  std::uint8_t extra = 0;
  zip_int64_t more = got == out.size() ? zip_fread(file, &extra, 1) : -1;
  std::string why = more < 0 ? zip_file_strerror(file) : std::string();
  zip_fclose(file);
  if (got != out.size() || more != 0) return why.empty() ? "damaged" : "damaged: " + why;
  return {};
}

std::size_t ZipArchive::ReadHead(std::uint64_t index, std::uint8_t* out, std::size_t count) {
  zip_file_t* file = zip_fopen_index(impl_->archive, index, 0);
  if (!file) return 0;
  zip_int64_t got = zip_fread(file, out, count);
  zip_fclose(file);
  return got < 0 ? 0 : static_cast<std::size_t>(got);
}

}  // namespace plumora
