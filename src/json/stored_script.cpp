/*
 * Holds four pieces of JavaScript and loads them into a script engine: the counter get__count, a
 * JSON object with stringify and parse, toJSON methods for Date, String, Number and Boolean, and
 * the toJSONString and parseJSON members on Object.prototype. Except for the counter, each piece
 * wraps itself in a typeof guard, so running it where the engine already has that feature changes
 * nothing. stored_script hands back all four as one text to be run whole. load_stored_script adds
 * them one at a time instead. It first asks the engine whether JSON and Date.prototype.toJSON
 * exist, and skips the pieces it does not need without compiling them.
 */
#include "json/stored_script.h"

#include <string>

namespace json {
namespace {

// Written for the oldest engines (no Array.prototype.indexOf, no
// Object.keys): the JSON part only runs where the engine has no JSON object.
//
// The two Object.prototype members are plain assignments and so enumerable:
// every for-in over an object or array visits them too, which is why
// get__count starts at -2 and member names leave them out.
constexpr std::string_view kCounter = R"js(function get__count(c){var i=-2;for(v in c)i++;return i}
)js";

// Only compiled where the engine has no JSON of its own: compiling it costs
// more than starting the engine, and its guard would skip it anyway.
constexpr std::string_view kJsonFallback = R"js(if (typeof JSON !== 'object') {
  JSON = {};
  (function () {
    var escapes = {'"': '\\"', '\\': '\\\\', '\b': '\\b', '\f': '\\f',
                   '\n': '\\n', '\r': '\\r', '\t': '\\t'};
    var unescapes = {'"': '"', '\\': '\\', '/': '/', b: '\b', f: '\f',
                     n: '\n', r: '\r', t: '\t'};
    var needsEscape = /[\\"\u0000-\u001f\u2028\u2029]/g;
    var numberForm = /-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?/g;
    var has = Object.prototype.hasOwnProperty;
    var classOf = Object.prototype.toString;

    function quote(s) {
      needsEscape.lastIndex = 0;
      if (!needsEscape.test(s)) return '"' + s + '"';
      return '"' + s.replace(needsEscape, function (c) {
        if (has.call(escapes, c)) return escapes[c];
        return '\\u' + ('0000' + c.charCodeAt(0).toString(16)).slice(-4);
      }) + '"';
    }

    JSON.stringify = function (value, replacer, space) {
      var gap = '', keep = null, seen = [], i, k;
      if (typeof space === 'number') {
        for (i = 0; i < space && i < 10; i += 1) gap += ' ';
      } else if (typeof space === 'string') {
        gap = space.slice(0, 10);
      }
      if (replacer && typeof replacer !== 'function') {
        if (classOf.call(replacer) !== '[object Array]') {
          throw new TypeError('JSON.stringify: bad replacer');
        }
        keep = [];
        for (i = 0; i < replacer.length; i += 1) {
          k = replacer[i];
          if (typeof k === 'number' || typeof k === 'string') keep.push(String(k));
        }
      }

      function write(holder, key, indent) {
        var v = holder[key], inner = indent + gap, parts = [], i, k, text, names;
        if (v && typeof v === 'object' && typeof v.toJSON === 'function') v = v.toJSON(key);
        if (typeof replacer === 'function') v = replacer.call(holder, key, v);
        if (v && typeof v === 'object') {
          switch (classOf.call(v)) {
            case '[object Number]': v = Number(v); break;
            case '[object String]': v = String(v); break;
            case '[object Boolean]': v = v.valueOf(); break;
          }
        }
        switch (typeof v) {
          case 'string': return quote(v);
          case 'number': return isFinite(v) ? String(v) : 'null';
          case 'boolean': return String(v);
          case 'object':
            if (v === null) return 'null';
            for (i = 0; i < seen.length; i += 1) {
              if (seen[i] === v) throw new TypeError('JSON.stringify: cyclic value');
            }
            seen.push(v);
            if (classOf.call(v) === '[object Array]') {
              for (i = 0; i < v.length; i += 1) {
                text = write(v, i, inner);
                parts.push(text === undefined ? 'null' : text);
              }
              seen.pop();
              if (parts.length === 0) return '[]';
              return gap ? '[\n' + inner + parts.join(',\n' + inner) + '\n' + indent + ']'
                         : '[' + parts.join(',') + ']';
            }
            names = keep;
            if (!names) {
              names = [];
              for (k in v) {
                if (has.call(v, k)) names.push(k);
              }
            }
            for (i = 0; i < names.length; i += 1) {
              text = write(v, names[i], inner);
              if (text !== undefined) parts.push(quote(names[i]) + (gap ? ': ' : ':') + text);
            }
            seen.pop();
            if (parts.length === 0) return '{}';
            return gap ? '{\n' + inner + parts.join(',\n' + inner) + '\n' + indent + '}'
                       : '{' + parts.join(',') + '}';
        }
        return undefined;
      }

      return write({'': value}, '', '');
    };

    JSON.parse = function (source, reviver) {
      var s = String(source), at = 0, result;

      function fail() {
        throw new SyntaxError('JSON.parse: unexpected text at ' + at);
      }
      function skipSpace() {
        var c;
        while (at < s.length) {
          c = s.charAt(at);
          if (c !== ' ' && c !== '\t' && c !== '\n' && c !== '\r') break;
          at += 1;
        }
      }
      function literal(word, v) {
        if (s.substr(at, word.length) !== word) fail();
        at += word.length;
        return v;
      }
      function number() {
        numberForm.lastIndex = at;
        var m = numberForm.exec(s);
        if (!m || m.index !== at) fail();
        at += m[0].length;
        return Number(m[0]);
      }
      function string() {
        var out = '', start, code, c, hex;
        at += 1;
        for (;;) {
          start = at;
          while (at < s.length) {
            code = s.charCodeAt(at);
            if (code === 34 || code === 92 || code < 32) break;
            at += 1;
          }
          out += s.slice(start, at);
          if (at >= s.length) fail();
          c = s.charAt(at);
          if (c === '"') {
            at += 1;
            return out;
          }
          if (c !== '\\') fail();
          c = s.charAt(at + 1);
          at += 2;
          if (c === 'u') {
            hex = s.substr(at, 4);
            if (!/^[0-9a-fA-F]{4}$/.test(hex)) fail();
            out += String.fromCharCode(parseInt(hex, 16));
            at += 4;
          } else if (has.call(unescapes, c)) {
            out += unescapes[c];
          } else {
            fail();
          }
        }
      }
      function put(o, k, v) {
        if (k === '__proto__' && Object.defineProperty) {
          Object.defineProperty(o, k, {value: v, writable: true, enumerable: true,
                                       configurable: true});
        } else {
          o[k] = v;
        }
      }
      function array() {
        var a = [], c;
        at += 1;
        skipSpace();
        if (s.charAt(at) === ']') {
          at += 1;
          return a;
        }
        for (;;) {
          a.push(value());
          skipSpace();
          c = s.charAt(at);
          at += 1;
          if (c === ']') return a;
          if (c !== ',') fail();
        }
      }
      function object() {
        var o = {}, k, c;
        at += 1;
        skipSpace();
        if (s.charAt(at) === '}') {
          at += 1;
          return o;
        }
        for (;;) {
          skipSpace();
          if (s.charAt(at) !== '"') fail();
          k = string();
          skipSpace();
          if (s.charAt(at) !== ':') fail();
          at += 1;
          put(o, k, value());
          skipSpace();
          c = s.charAt(at);
          at += 1;
          if (c === '}') return o;
          if (c !== ',') fail();
        }
      }
      function value() {
        skipSpace();
        var c = s.charAt(at);
        if (c === '{') return object();
        if (c === '[') return array();
        if (c === '"') return string();
        if (c === 't') return literal('true', true);
        if (c === 'f') return literal('false', false);
        if (c === 'n') return literal('null', null);
        if (c === '-' || (c >= '0' && c <= '9')) return number();
        fail();
      }
      function revive(holder, key) {
        var v = holder[key], k, r;
        if (v && typeof v === 'object') {
          for (k in v) {
            if (has.call(v, k)) {
              r = revive(v, k);
              if (r === undefined) delete v[k]; else v[k] = r;
            }
          }
        }
        return reviver.call(holder, key, v);
      }

      result = value();
      skipSpace();
      if (at < s.length) fail();
      return typeof reviver === 'function' ? revive({'': result}, '') : result;
    };
  })();
}
)js";

// Only compiled where the engine's Date has no toJSON, like the JSON fallback.
constexpr std::string_view kToJsonMethods = R"js(if (typeof Date.prototype.toJSON !== 'function') {
  (function () {
    function two(n) { return n < 10 ? '0' + n : String(n); }
    Date.prototype.toJSON = function () {
      if (!isFinite(this.valueOf())) return null;
      var ms = this.getUTCMilliseconds();
      return this.getUTCFullYear() + '-' + two(this.getUTCMonth() + 1) + '-' +
             two(this.getUTCDate()) + 'T' + two(this.getUTCHours()) + ':' +
             two(this.getUTCMinutes()) + ':' + two(this.getUTCSeconds()) + '.' +
             (ms < 100 ? '0' : '') + two(ms) + 'Z';
    };
    var own = function () { return this.valueOf(); };
    String.prototype.toJSON = own;
    Number.prototype.toJSON = own;
    Boolean.prototype.toJSON = own;
  })();
}
)js";

// Guarded by toJSONString itself, so running the piece a second time does not assign the members
// again. toJSONString hands `this` and `filter` to JSON.stringify as value and replacer. parseJSON
// hands them to JSON.parse as source and reviver. Both look up JSON only when called, so they
// reach whichever JSON exists by then, the engine's or the fallback's.
constexpr std::string_view kPrototypeMembers =
    R"js(if (typeof Object.prototype.toJSONString !== 'function') {
  Object.prototype.toJSONString = function (filter) { return JSON.stringify(this, filter); };
  Object.prototype.parseJSON = function (filter) { return JSON.parse(this, filter); };
}
)js";

}  // namespace

// All four pieces as one text, in the order load_stored_script adds them. Where the engine already
// has JSON and Date.prototype.toJSON, the guards make the fallback parts do nothing when run.
// Compiling them still costs time on such an engine.
std::string_view stored_script() {
  // A function-local static, so the text is joined only once, on the first call, and C++ makes
  // that first initialisation safe even if two threads call at the same moment. The text is
  // kCounter, kJsonFallback, kToJsonMethods, then kPrototypeMembers.
  static const std::string whole = std::string(kCounter) + std::string(kJsonFallback) +
                                   std::string(kToJsonMethods) + std::string(kPrototypeMembers);
  // The view points into the static string, which lives until the program ends, so callers may
  // keep it.
  return whole;
}

// Returns true only when every add_code call it made succeeded. A failing piece does not stop the
// later ones from being added. Every call ends up in the result because each call sits to the left
// of `&& ok`, so it runs even after an earlier piece has failed.
bool load_stored_script(platform::ScriptControl& engine) {
  // The counter goes in on every engine, since it has no guard, and its result starts `ok`.
  bool ok = engine.add_code(kCounter);
  // Asks the engine itself whether JSON is missing before adding the fallback. On most engines
  // JSON exists, so the large fallback text is never handed to add_code. Writing `ok &&
  // add_code(...)` instead would skip the call once `ok` was false.
  if (platform::script_value_bool(engine.eval("typeof JSON !== 'object'")))
    ok = engine.add_code(kJsonFallback) && ok;
  // The String, Number and Boolean toJSON methods share this piece's guard. So they are added only
  // when Date.prototype.toJSON is missing, even if the engine lacks the others.
  if (platform::script_value_bool(engine.eval("typeof Date.prototype.toJSON !== 'function'")))
    ok = engine.add_code(kToJsonMethods) && ok;
  // Added without asking the engine first: the piece checks for toJSONString itself, and it is
  // small enough that compiling it costs little.
  return engine.add_code(kPrototypeMembers) && ok;
}

}  // namespace json
