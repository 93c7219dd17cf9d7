// Provenance of a batch run. Hashes are SHA-256, so that `sha256sum` gives
// the same digits. The record is written as JSON by hand and read back by a
// small reader that knows the few shapes the record holds (objects, arrays,
// strings, numbers, of which it keeps the whole ones).
#include "run/provenance.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace kelp {

namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// A SHA-256 being computed: the state, the bytes of an unfinished block and the length.
struct Sha256 {
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint8_t block[64] = {};
  size_t filled = 0;
  uint64_t length = 0;  // bytes
};

uint32_t rotate(uint32_t x, int n) { return x >> n | x << (32 - n); }

// Mixes one 64-byte block into the state.
void mixBlock(Sha256& s, const uint8_t* p) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 | p[4 * i + 3];
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = rotate(w[i - 15], 7) ^ rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = rotate(w[i - 2], 17) ^ rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = s.h[0], b = s.h[1], c = s.h[2], d = s.h[3], e = s.h[4], f = s.h[5], g = s.h[6], h = s.h[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 = h + (rotate(e, 6) ^ rotate(e, 11) ^ rotate(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
    const uint32_t t2 = (rotate(a, 2) ^ rotate(a, 13) ^ rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
  }
  const uint32_t out[8] = {a, b, c, d, e, f, g, h};
  for (int i = 0; i < 8; ++i) s.h[i] += out[i];
}

// Adds bytes.
void addBytes(Sha256& s, const uint8_t* p, size_t n) {
  s.length += n;
  while (n > 0) {
    const size_t take = std::min(n, size_t(64) - s.filled);
    std::memcpy(s.block + s.filled, p, take);
    s.filled += take, p += take, n -= take;
    if (s.filled == 64) {
      mixBlock(s, s.block);
      s.filled = 0;
    }
  }
}

// Pads, mixes the last blocks and gives the digest in hex.
std::string finish(Sha256& s) {
  const uint64_t bits = s.length * 8;
  const uint8_t one = 0x80, zero = 0;
  addBytes(s, &one, 1);
  while (s.filled != 56) addBytes(s, &zero, 1);
  uint8_t tail[8];
  for (int i = 0; i < 8; ++i) tail[i] = uint8_t(bits >> (56 - 8 * i));
  addBytes(s, tail, 8);
  char hex[65];
  for (int i = 0; i < 8; ++i) std::snprintf(hex + 8 * i, 9, "%08x", s.h[i]);
  return std::string(hex, 64);
}


// Text of a list of strings as a JSON array.
std::string jsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i > 0 ? ", " : "") + jsonString(items[i]);
  return out + "]";
}

// A JSON value as the reader keeps it: a string, a whole number, a list or named members.
struct JsonValue {
  enum Kind { kString, kNumber, kList, kObject, kOther } kind = kOther;
  std::string text;
  long long number = 0;
  std::vector<JsonValue> items;
  std::vector<std::string> memberNames;  // an object's names, in order
  std::vector<JsonValue> memberValues;   // and their values (a vector may hold the type it is part of; a pair may not)

  // The member of an object with a name, or null.
  const JsonValue* member(const char* name) const {
    for (size_t i = 0; i < memberNames.size(); ++i)
      if (memberNames[i] == name) return &memberValues[i];
    return nullptr;
  }
};

// Reads JSON text from a position: a small reader for the record's shapes.
struct JsonReader {
  const std::string& text;
  size_t at = 0;
  std::string problem;

  void skipBlanks() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t')) ++at;
  }
  bool fail(const std::string& what) {
    if (problem.empty()) problem = what + " at byte " + std::to_string(at);
    return false;
  }
  bool readString(std::string& out) {
    if (at >= text.size() || text[at] != '"') return fail("expected a string");
    for (++at; at < text.size() && text[at] != '"'; ++at) {
      if (text[at] != '\\') {
        out += text[at];
        continue;
      }
      if (++at >= text.size()) break;
      const char c = text[at];
      if (c == 'u' && at + 4 < text.size()) {
        out += char(std::strtol(text.substr(at + 1, 4).c_str(), nullptr, 16));  // the writer escapes bytes below 0x20 only
        at += 4;
      } else {
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
      }
    }
    if (at >= text.size()) return fail("expected the end of a string");
    ++at;
    return true;
  }
  bool readValue(JsonValue& v, int depth) {
    skipBlanks();
    if (depth > 8 || at >= text.size()) return fail("expected a value");
    const char c = text[at];
    if (c == '"') {
      v.kind = JsonValue::kString;
      return readString(v.text);
    }
    if (c == '[' || c == '{') return readGroup(v, c == '{', depth);
    if (c == '-' || (c >= '0' && c <= '9')) {
      v.kind = JsonValue::kNumber;
      char* end = nullptr;
      v.number = std::strtoll(text.c_str() + at, &end, 10);
      at = size_t(end - text.c_str());
      // A real number (the probes' measures) is passed over; only whole ones are read.
      while (at < text.size() && std::strchr("0123456789.eE+-", text[at]) != nullptr) ++at;
      return true;
    }
    for (const char* word : {"true", "false", "null"})
      if (text.compare(at, std::strlen(word), word) == 0) {
        at += std::strlen(word);
        return true;
      }
    return fail("expected a value");
  }
  bool readGroup(JsonValue& v, bool object, int depth) {
    v.kind = object ? JsonValue::kObject : JsonValue::kList;
    const char close = object ? '}' : ']';
    ++at;
    skipBlanks();
    if (at < text.size() && text[at] == close) return ++at, true;
    for (;;) {
      skipBlanks();
      JsonValue item;
      std::string name;
      if (object) {
        if (!readString(name)) return false;
        skipBlanks();
        if (at >= text.size() || text[at] != ':') return fail("expected ':'");
        ++at;
      }
      if (!readValue(item, depth + 1)) return false;
      if (object) v.memberNames.push_back(name), v.memberValues.push_back(item);
      else v.items.push_back(item);
      skipBlanks();
      if (at < text.size() && text[at] == ',') {
        ++at;
        continue;
      }
      if (at < text.size() && text[at] == close) return ++at, true;
      return fail(std::string("expected ',' or '") + close + "'");
    }
  }
};

// Reads a string member; false when there is none.
bool stringOf(const JsonValue& v, const char* name, std::string& out) {
  const JsonValue* m = v.member(name);
  if (m == nullptr || m->kind != JsonValue::kString) return false;
  out = m->text;
  return true;
}

// Reads a list of strings member; false when there is none.
bool listOf(const JsonValue& v, const char* name, std::vector<std::string>& out) {
  const JsonValue* m = v.member(name);
  if (m == nullptr || m->kind != JsonValue::kList) return false;
  for (const JsonValue& item : m->items) {
    if (item.kind != JsonValue::kString) return false;
    out.push_back(item.text);
  }
  return true;
}

// Reads a whole number member; 0 when there is none.
long long numberOf(const JsonValue& v, const char* name) {
  const JsonValue* m = v.member(name);
  return m != nullptr && m->kind == JsonValue::kNumber ? m->number : 0;
}

}  // namespace

// Text of a JSON string.
std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// SHA-256 of bytes.
std::string sha256Hex(const void* data, size_t size) {
  Sha256 s;
  addBytes(s, static_cast<const uint8_t*>(data), size);
  return finish(s);
}

// SHA-256 of the files' bytes one after the other.
std::string sha256OfFiles(const std::vector<std::string>& paths) {
  Sha256 s;
  std::vector<char> buffer(1 << 20);
  for (const std::string& path : paths) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return "";  // a pipe or a folder has no bytes to hash
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    while (in) {
      in.read(buffer.data(), std::streamsize(buffer.size()));
      addBytes(s, reinterpret_cast<const uint8_t*>(buffer.data()), size_t(in.gcount()));
    }
    if (in.bad()) return "";
  }
  return finish(s);
}

// The clock now as UTC.
std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// The text of a record as JSON.
std::string runRecordJson(const RunRecord& r) {
  std::string out = "{\n";
  out += "  \"program\": \"kelp-run\",\n";
  out += "  \"version\": " + jsonString(r.version) + ",\n";
  out += "  \"scene\": {\"name\": " + jsonString(r.sceneName) + ", \"path\": " + jsonString(r.scenePath) +
         ", \"sha256\": " + jsonString(r.sceneSha256) + "},\n";
  out += "  \"arguments\": " + jsonList(r.arguments) + ",\n";
  out += "  \"set\": " + jsonList(r.settings) + ",\n";
  out += "  \"steps\": " + std::to_string(r.steps) + ",\n";
  out += "  \"stepsDone\": " + std::to_string(r.stepsDone) + ",\n";
  out += "  \"threads\": " + std::to_string(r.threads) + ",\n";
  out += "  \"start\": " + jsonString(r.start) + ",\n";
  out += "  \"end\": " + jsonString(r.end) + ",\n";
  out += "  \"outputs\": [";
  for (size_t i = 0; i < r.outputs.size(); ++i)
    out += std::string(i > 0 ? "," : "") + "\n    {\"file\": " + jsonString(r.outputs[i].file) +
           ", \"bytes\": " + std::to_string(r.outputs[i].bytes) + ", \"sha256\": " + jsonString(r.outputs[i].sha256) + "}";
  out += r.outputs.empty() ? "]" : "\n  ]";
  if (!r.measuresJson.empty()) out += ",\n  \"measures\": " + r.measuresJson;
  return out + "\n}\n";
}

// Reads a record from JSON text.
std::string parseRunRecord(const std::string& text, RunRecord& record) {
  JsonReader reader{text, 0, ""};
  JsonValue root;
  if (!reader.readValue(root, 0)) return reader.problem;
  RunRecord r;
  const JsonValue* sceneValue = root.member("scene");
  if (root.kind != JsonValue::kObject || sceneValue == nullptr || !stringOf(*sceneValue, "path", r.scenePath) ||
      !stringOf(*sceneValue, "sha256", r.sceneSha256) || !listOf(root, "arguments", r.arguments))
    return "expected the scene's path and hash and the arguments of a kelp-run record";
  stringOf(*sceneValue, "name", r.sceneName);
  stringOf(root, "version", r.version);
  listOf(root, "set", r.settings);
  r.steps = long(numberOf(root, "steps"));
  r.stepsDone = long(numberOf(root, "stepsDone"));
  r.threads = int(numberOf(root, "threads"));
  stringOf(root, "start", r.start);
  stringOf(root, "end", r.end);
  const JsonValue* outputs = root.member("outputs");
  if (outputs == nullptr || outputs->kind != JsonValue::kList) return "expected the list of outputs";
  for (const JsonValue& item : outputs->items) {
    RunOutput o;
    if (!stringOf(item, "file", o.file) || !stringOf(item, "sha256", o.sha256)) return "expected each output's file and hash";
    o.bytes = uint64_t(numberOf(item, "bytes"));
    r.outputs.push_back(o);
  }
  record = r;
  return "";
}

// The comment line that starts a CSV the run writes.
std::string provenanceComment(const RunRecord& r) {
  std::string line = "# kelp-run " + r.version + ", scene " + r.sceneName + " (sha256 " + r.sceneSha256 + ")";
  for (const std::string& s : r.settings) line += ", --set " + s;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line + "\n";
}

}  // namespace kelp
