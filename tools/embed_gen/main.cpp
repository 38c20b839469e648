// Build-time generator of the embedded front-end file table.
//
//   embed_gen <out.cpp> <out.bin> (--dir <key-prefix> <folder> | --file <key> <path>)...
//
// Every file becomes one Brotli stream in <out.bin>; <out.cpp> pulls that blob into the
// program's read-only data and lays the keys out in a perfect hash, so a lookup is one
// hash, one displacement and one key comparison.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "context/embedded_hash.hpp"

namespace fs = std::filesystem;

namespace {

struct Source {
  std::string key;
  fs::path path;
};

struct Packed {
  std::string key;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t original_size = 0;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string compress(const std::string& data) {
  std::size_t out_size = BrotliEncoderMaxCompressedSize(data.size());
  if (out_size == 0) out_size = data.size() + 1024;
  std::string out(out_size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &out_size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(out_size);
  return out;
}

void add_folder(std::map<std::string, fs::path>& files, const std::string& prefix, const fs::path& dir) {
  if (!fs::is_directory(dir)) throw std::runtime_error("not a folder: " + dir.string());
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::string rel = fs::relative(entry.path(), dir).generic_string();
    files[prefix + rel] = entry.path();
  }
}

// C++ string literal for a key (keys are paths; escape everything outside plain ASCII).
std::string literal(const std::string& text) {
  std::ostringstream out;
  out << '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out << '\\' << c;
    } else if (c < 0x20 || c >= 0x7f) {
      static const char* digits = "01234567";
      out << '\\' << digits[(c >> 6) & 7] << digits[(c >> 3) & 7] << digits[c & 7];
    } else {
      out << c;
    }
  }
  out << '"';
  return out.str();
}

struct PerfectHash {
  std::vector<std::uint32_t> seeds;  // one per bucket
  std::vector<std::uint32_t> slots;  // slot -> entry index
};

PerfectHash build_perfect_hash(const std::vector<Packed>& entries) {
  const auto n = static_cast<std::uint32_t>(entries.size());
  PerfectHash ph;
  if (n == 0) return ph;
  std::vector<std::vector<std::uint32_t>> buckets(n);
  for (std::uint32_t i = 0; i < n; ++i) buckets[nymra::embedded::bucket_of(entries[i].key, n)].push_back(i);
  std::vector<std::uint32_t> order(n);
  for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](auto a, auto b) { return buckets[a].size() > buckets[b].size(); });
  ph.seeds.assign(n, 0);
  ph.slots.assign(n, UINT32_MAX);
  for (std::uint32_t b : order) {
    const auto& members = buckets[b];
    if (members.empty()) continue;
    for (std::uint32_t seed = 1;; ++seed) {
      if (seed == 0) throw std::runtime_error("no perfect hash found");
      std::vector<std::uint32_t> taken;
      bool fits = true;
      for (std::uint32_t i : members) {
        std::uint32_t s = nymra::embedded::slot_of(entries[i].key, seed, n);
        if (ph.slots[s] != UINT32_MAX || std::find(taken.begin(), taken.end(), s) != taken.end()) {
          fits = false;
          break;
        }
        taken.push_back(s);
      }
      if (!fits) continue;
      for (std::size_t k = 0; k < members.size(); ++k) ph.slots[taken[k]] = members[k];
      ph.seeds[b] = seed;
      break;
    }
  }
  return ph;
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc < 3) {
    std::cerr << "usage: embed_gen <out.cpp> <out.bin> (--dir <prefix> <folder> | --file <key> <path>)...\n";
    return 2;
  }
  const fs::path out_cpp = argv[1];
  const fs::path out_bin = argv[2];
  std::map<std::string, fs::path> files;  // ordered by key: a stable blob for the same input
  for (int i = 3; i < argc; i += 3) {
    if (i + 2 >= argc) throw std::runtime_error("incomplete argument list");
    std::string kind = argv[i];
    if (kind == "--dir") {
      add_folder(files, argv[i + 1], argv[i + 2]);
    } else if (kind == "--file") {
      files[argv[i + 1]] = argv[i + 2];
    } else {
      throw std::runtime_error("unknown option " + kind);
    }
  }

  // Highest quality is slow on the kit's megabyte bundles: compress the files in parallel.
  std::vector<std::future<std::pair<std::string, std::size_t>>> jobs;
  for (const auto& [key, path] : files) {
    jobs.push_back(std::async(std::launch::async, [path = path] {
      std::string data = read_file(path);
      return std::make_pair(compress(data), data.size());
    }));
  }
  std::string blob;
  std::vector<Packed> entries;
  auto job = jobs.begin();
  for (const auto& [key, path] : files) {
    auto [packed, original_size] = (job++)->get();
    entries.push_back({key, blob.size(), packed.size(), original_size});
    blob += packed;
  }
  PerfectHash ph = build_perfect_hash(entries);

  std::ostringstream cpp;
  cpp << "// Generated by tools/embed_gen from public/ and the dice kit. Do not edit.\n"
      << "// blob bytes: " << blob.size() << ", checksum " << nymra::embedded::hash_key(blob, 7) << "\n"
      << "#include \"context/perfect_hash_table.hpp\"\n\n"
      << "extern \"C\" const unsigned char nymra_embedded_blob[];\n"
      << "__asm__(\".pushsection .rodata\\n.balign 16\\n.global nymra_embedded_blob\\n"
      << "nymra_embedded_blob:\\n.incbin \\\"" << fs::absolute(out_bin).string() << "\\\"\\n.byte 0\\n.popsection\\n\");\n\n"
      << "namespace nymra {\nnamespace {\n\n"
      << "const EmbeddedFile kFiles[] = {\n";
  for (const auto& e : entries) {
    cpp << "  {" << literal(e.key) << ", nymra_embedded_blob + " << e.offset << ", " << e.size << "u, "
        << e.original_size << "u},\n";
  }
  if (entries.empty()) cpp << "  {\"\", nymra_embedded_blob, 0u, 0u},\n";
  cpp << "};\n\nconst std::uint32_t kSeeds[] = {";
  for (auto s : ph.seeds) cpp << s << "u, ";
  if (ph.seeds.empty()) cpp << "0u";
  cpp << "};\nconst std::uint32_t kSlots[] = {";
  for (auto s : ph.slots) cpp << s << "u, ";
  if (ph.slots.empty()) cpp << "0u";
  cpp << "};\n\n}  // namespace\n\n"
      << "const FileTable& embedded_file_table() {\n"
      << "  static const PerfectHashTable table(std::span<const EmbeddedFile>(kFiles, " << entries.size() << "),\n"
      << "                                      std::span<const std::uint32_t>(kSeeds, " << ph.seeds.size() << "),\n"
      << "                                      std::span<const std::uint32_t>(kSlots, " << ph.slots.size() << "));\n"
      << "  return table;\n}\n\n}  // namespace nymra\n";

  fs::create_directories(out_bin.parent_path());
  write_file(out_bin, blob);
  write_file(out_cpp, cpp.str());
  return 0;
} catch (const std::exception& e) {
  std::cerr << "embed_gen: " << e.what() << "\n";
  return 1;
}
