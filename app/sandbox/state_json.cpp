// state.json: an exact writer and a strict reader (RFC 8259).
//
// The reader is our own rather than a library's so that no file on disk can
// make the simulator misbehave: it never recurses on the file's nesting, stops
// at maxDepth levels, and reads only the four members it knows into the record.
//
// Decisions where JSON leaves room:
// - Top-level keys match a field exactly or, failing that, under Unicode simple
//   case folding. Every member that matches a field must have that field's
//   type. An exact match beats any case-folded one; among several of the same
//   kind, the last one in the file wins (also for plain duplicate keys).
// - null for a field leaves it empty: "" for the texts, absent for balances and
//   the log.
// - A null balance value leaves that entry out (a later duplicate may add it back);
//   a null line in "activity" rejects the file: the log holds only texts.
// - Escapes decode fully; a lone surrogate escape becomes U+FFFD, and so does
//   each invalid UTF-8 byte sequence inside a string (the writer does the same).
#include <cstdint>

#include "app/sandbox/numbers.h"
#include "app/sandbox/wallet.h"
#include "platform/text.h"

namespace {

// ---- writer ----------------------------------------------------------------------

void appendString(std::string& out, std::string_view raw) {
  const std::string s = text::sanitizeUtf8(raw);
  out += '"';
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // Kept out of the file raw so that it is safe to paste into HTML.
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          text::appendHex(out, &c, 1);
        } else if (c == 0xE2 && i + 2 < s.size() && s[i + 1] == '\x80' &&
                   (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
          // U+2028 and U+2029 end lines in JavaScript.
          out += s[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// ---- reader ----------------------------------------------------------------------

// Deepest nesting of arrays and objects accepted, the top-level object included.
constexpr std::size_t maxDepth = 1000;

struct Reader {
  std::string_view s;
  std::size_t i = 0;
};

bool atEnd(const Reader& r) { return r.i >= r.s.size(); }
char peek(const Reader& r) { return atEnd(r) ? '\0' : r.s[r.i]; }

void skipSpace(Reader& r) {
  while (!atEnd(r) && (r.s[r.i] == ' ' || r.s[r.i] == '\t' || r.s[r.i] == '\n' || r.s[r.i] == '\r'))
    ++r.i;
}

bool consume(Reader& r, char c) {
  if (peek(r) != c || atEnd(r)) return false;
  ++r.i;
  return true;
}

bool literal(Reader& r, std::string_view word) {
  if (r.s.substr(r.i, word.size()) != word) return false;
  r.i += word.size();
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Four hex digits at r.i, consumed on success.
bool hex4(Reader& r, char32_t& value) {
  if (r.s.size() - r.i < 4) return false;
  value = 0;
  for (int k = 0; k < 4; ++k) {
    const char c = r.s[r.i + k];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  r.i += 4;
  return true;
}

// A string at r.i (its opening quote), unescaped into out as UTF-8.
bool readString(Reader& r, std::string& out) {
  out.clear();
  if (!consume(r, '"')) return false;
  std::size_t run = r.i;  // start of the bytes not yet copied
  bool ascii = true;      // whether they are all ASCII (nothing to repair)
  auto flush = [&] {
    if (r.i == run) return;
    const std::string_view bytes = r.s.substr(run, r.i - run);
    if (ascii) out += bytes;
    else out += text::sanitizeUtf8(bytes);
  };
  while (true) {
    if (atEnd(r)) return false;
    const auto c = static_cast<unsigned char>(r.s[r.i]);
    if (c == '"') {
      flush();
      ++r.i;
      return true;
    }
    if (c < 0x20) return false;
    if (c != '\\') {
      if (c >= 0x80) ascii = false;
      ++r.i;
      continue;
    }
    flush();
    ++r.i;
    if (atEnd(r)) return false;
    const char e = r.s[r.i++];
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        char32_t cp;
        if (!hex4(r, cp)) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF && r.s.substr(r.i, 2) == "\\u") {
          Reader ahead = r;
          ahead.i += 2;
          char32_t low;
          if (hex4(ahead, low) && low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            r.i = ahead.i;
          }
          // Otherwise the next escape is read on its own; the high half is lone.
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        text::appendUtf8(out, cp);
        break;
      }
      default:
        return false;
    }
    run = r.i;
    ascii = true;
  }
}

// The run of characters a number is made of, read by the number parser,
// which holds the grammar: no JSON value is followed by any of them, so a
// longer run only fails where a shorter one would have failed next.
bool readNumber(Reader& r, double& value) {
  const std::size_t start = r.i;
  while (isDigit(peek(r)) || std::string_view("+-.eE").find(peek(r)) != std::string_view::npos) ++r.i;
  // Rejects a value too large in magnitude for a double.
  return num::parseJsonNumber(r.s.substr(start, r.i - start), value);
}

// "key" and its colon, with the white space around them.
bool readKey(Reader& r, std::string& key) {
  skipSpace(r);
  if (!readString(r, key)) return false;
  skipSpace(r);
  return consume(r, ':');
}

// Checks one value of any kind and steps over it. Iterative, with its own
// stack of open containers, so deep nesting costs heap, not the call stack.
// depth: how many containers already enclose the value.
bool skipValue(Reader& r, std::size_t depth) {
  std::vector<char> open;  // the closing bracket of each open container
  std::string scratch;
  while (true) {
    // A value.
    skipSpace(r);
    const char c = peek(r);
    if (atEnd(r)) return false;
    if (c == '{' || c == '[') {
      if (depth + open.size() + 1 > maxDepth) return false;
      ++r.i;
      skipSpace(r);
      const char close = c == '{' ? '}' : ']';
      if (!consume(r, close)) {
        open.push_back(close);
        if (close == '}' && !readKey(r, scratch)) return false;
        continue;  // the first member's value
      }
    } else if (c == '"') {
      if (!readString(r, scratch)) return false;
    } else if (c == '-' || isDigit(c)) {
      double ignored;
      if (!readNumber(r, ignored)) return false;
    } else if (!literal(r, "true") && !literal(r, "false") && !literal(r, "null")) {
      return false;
    }
    // After a value: close what ends here, or go on to the next member.
    while (true) {
      if (open.empty()) return true;
      skipSpace(r);
      if (consume(r, open.back())) {
        open.pop_back();
        continue;
      }
      if (!consume(r, ',')) return false;
      if (open.back() == '}' && !readKey(r, scratch)) return false;
      break;
    }
  }
}

bool readTextOrNull(Reader& r, std::string& value) {
  if (literal(r, "null")) {
    value.clear();
    return true;
  }
  return readString(r, value);
}

bool readBalances(Reader& r, std::optional<std::map<std::string, double>>& balances) {
  if (literal(r, "null")) {
    balances.reset();
    return true;
  }
  if (!consume(r, '{')) return false;
  balances.emplace();
  skipSpace(r);
  if (consume(r, '}')) return true;
  std::string key;
  while (true) {
    if (!readKey(r, key)) return false;
    skipSpace(r);
    if (literal(r, "null")) {
      balances->erase(key);
    } else {
      double amount;
      if (!readNumber(r, amount)) return false;
      (*balances)[key] = amount;
    }
    skipSpace(r);
    if (consume(r, '}')) return true;
    if (!consume(r, ',')) return false;
  }
}

bool readActivity(Reader& r, std::optional<std::vector<std::string>>& activity) {
  if (literal(r, "null")) {
    activity.reset();
    return true;
  }
  if (!consume(r, '[')) return false;
  activity.emplace();
  skipSpace(r);
  if (consume(r, ']')) return true;
  while (true) {
    skipSpace(r);
    std::string line;
    if (!readString(r, line)) return false;
    activity->push_back(std::move(line));
    skipSpace(r);
    if (consume(r, ']')) return true;
    if (!consume(r, ',')) return false;
  }
}

enum Field { identityField, balancesField, activityField, updatedAtField, fieldCount, noField = fieldCount };
const char* const fieldKeys[fieldCount] = {"identity", "balances", "activity", "updated_at"};

// The field a key names, and whether it names it exactly.
Field matchField(const std::string& key, bool& exact) {
  for (int f = 0; f < fieldCount; ++f) {
    if (key == fieldKeys[f]) {
      exact = true;
      return static_cast<Field>(f);
    }
  }
  exact = false;
  for (int f = 0; f < fieldCount; ++f) {
    // A character that folds to one of these ASCII letters takes at most three
    // bytes (U+212A KELVIN SIGN), so longer keys cannot match.
    const std::string_view name = fieldKeys[f];
    if (key.size() <= 3 * name.size() && text::equalFold(text::toUtf16(key), text::toUtf16(name)))
      return static_cast<Field>(f);
  }
  return noField;
}

// The members of the top-level object, from just after its opening brace.
bool readTopObject(Reader& r, WalletState& record) {
  skipSpace(r);
  if (consume(r, '}')) return true;
  int rank[fieldCount] = {};  // 0 unset, 1 case-folded match, 2 exact match
  std::string key;
  while (true) {
    if (!readKey(r, key)) return false;
    skipSpace(r);
    bool exact = false;
    const Field field = matchField(key, exact);
    const int keyRank = exact ? 2 : 1;
    // Every matching member is read and checked; only the winner is kept.
    WalletState value;
    bool ok = false;
    switch (field) {
      case identityField: ok = readTextOrNull(r, value.Identity); break;
      case balancesField: ok = readBalances(r, value.Balances); break;
      case activityField: ok = readActivity(r, value.Activity); break;
      case updatedAtField: ok = readTextOrNull(r, value.UpdatedAt); break;
      case noField: ok = skipValue(r, 1); break;
    }
    if (!ok) return false;
    if (field != noField && keyRank >= rank[field]) {
      rank[field] = keyRank;
      switch (field) {
        case identityField: record.Identity = std::move(value.Identity); break;
        case balancesField: record.Balances = std::move(value.Balances); break;
        case activityField: record.Activity = std::move(value.Activity); break;
        case updatedAtField: record.UpdatedAt = std::move(value.UpdatedAt); break;
        case noField: break;
      }
    }
    skipSpace(r);
    if (consume(r, '}')) return true;
    if (!consume(r, ',')) return false;
  }
}

}  // namespace

bool encodeState(const WalletState& record, std::string& out) {
  std::string o = "{\n  \"identity\": ";
  appendString(o, record.Identity);
  o += ",\n  \"balances\": ";
  if (!record.Balances) {
    // Only a record that was never loaded lacks balances; null keeps it so.
    o += "null";
  } else if (record.Balances->empty()) {
    o += "{}";
  } else {
    o += "{\n";
    bool first = true;
    // std::map<std::string> orders keys by unsigned byte value.
    for (const auto& [name, amount] : *record.Balances) {
      if (!first) o += ",\n";
      first = false;
      o += "    ";
      appendString(o, name);
      o += ": ";
      std::string number;
      if (!num::formatShortest(amount, number)) return false;
      o += number;
    }
    o += "\n  }";
  }
  o += ",\n  \"activity\": ";
  if (!record.Activity) {
    o += "null";
  } else if (record.Activity->empty()) {
    o += "[]";
  } else {
    o += "[\n";
    bool first = true;
    for (const auto& line : *record.Activity) {
      if (!first) o += ",\n";
      first = false;
      o += "    ";
      appendString(o, line);
    }
    o += "\n  ]";
  }
  o += ",\n  \"updated_at\": ";
  appendString(o, record.UpdatedAt);
  o += "\n}";
  out = std::move(o);
  return true;
}

bool decodeState(std::string_view bytes, WalletState& out) {
  Reader r{bytes};
  WalletState record;
  skipSpace(r);
  if (literal(r, "null")) {
    // A null document decodes to an empty record (no balances).
  } else if (consume(r, '{')) {
    if (!readTopObject(r, record)) return false;
  } else {
    return false;  // empty, a byte-order mark, or not an object
  }
  skipSpace(r);
  if (!atEnd(r)) return false;
  out = std::move(record);
  return true;
}
