#pragma once
// The base types everything uses: text lists (`TStrings`, `TidStrings`),
// UTF helpers, the notify event, class names, the rarely set fields and
// texts (`TrareField`, `TrareText`), the worker base class `TzqObject`, its
// procedure guard and the procedure trace entry.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <iosfwd>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace korvane {

class TzqObject;
class Tos;
class TmyMonitors;
class TscreenInfo2;
class Tblend;
class TdibSection;
class Tutil;
class Ttrig;
class Tunits;
class Trandom;
class TdateMan;
class TZQcontrolCore;
class Ttimer;
class Tcontrol;
class Tcanvas;
class Tbitmap;
struct THintInfo;
class Tdc;
struct Tmsg;
struct TRect;
struct TPoint;
struct Tpen;

// An ordered list of text lines, used for key=value lists (options, the
// environment's own settings) and the procedure trace texts.
using TStrings = std::vector<std::string>;
// Splits text into lines at CR LF, LF or CR; the text after the last break
// is a line when it is not empty.
TStrings textLines(const std::string& text);

// A text list whose entries carry an integer identifier in their object slot:
// the items of combo boxes, list boxes and menus, looked up by id.
struct TidItem {
  std::string text;
  int64_t id = 0; // 0 for items added without an id; ids need not be unique
  friend bool operator==(const TidItem&, const TidItem&) = default;
};
using TidStrings = std::vector<TidItem>;

// Appends one code point to UTF-8 text; surrogates and values above U+10FFFF
// are written as U+FFFD, so the result is always valid UTF-8.
void appendUtf8(std::string& out, char32_t cp);
// UTF-16 text of `bytes` bytes (no byte-order mark) in the given byte order
// to UTF-8: surrogate pairs are joined, an unpaired surrogate becomes U+FFFD
// and an odd last byte is dropped.
std::string utf16BytesToUtf8(const char* p, size_t bytes, bool bigEndian);

// A notify event: called with the object that reports.
using TNotifyEvent = std::function<void(TzqObject* sender)>;

// The class name of an object's dynamic type without namespaces
// ("TlineMan"); "?" when it cannot be read.
std::string className(const std::type_info& info);

// ---------------------------------------------------------------------------
// A field kept in a block of rarely set fields, made on first use.
//
// An object of which millions may be held (a drawing's objects) keeps the
// fields that most of its kind never set in a block `B` that it makes when
// one of them is first given a value other than its default, and frees with
// itself. The object holds one pointer to the block in an anonymous union
// with a stand-in per field:
//
//   union {
//     Tblock* frare = nullptr;
//     TrareField<Tblock, &Tblock::notes> notes;
//   };
//
// The stand-ins are empty: each reads the pointer at its own address (the
// union's). Reading a field without a block gives its default (the value in
// a newly made block); setting a field to its default without a block, or
// clearing one, makes none. A field reads as `const T&` and takes the usual
// assignments; `ref()` is the value itself for changes in place (making the
// block). `&field` is the address of the value in the block (made first).
// Text fields add string comparisons and concatenation, and list fields
// their common calls. A stand-in cannot be copied: copy its value
// (`std::string s = ob.notes;`, not `auto s = ob.notes;`).
template <class B, auto M> class TrareField {
public:
  using T = std::remove_cvref_t<decltype(std::declval<B&>().*M)>;

  TrareField() = default;
  TrareField(const TrareField&) = delete;
  // Assigns the other field's value.
  TrareField& operator=(const TrareField& other) { return *this = other.get(); }
  TrareField& operator=(const T& value) {
    if (block() || !isDefault(value)) ref() = value;
    return *this;
  }
  TrareField& operator=(T&& value) {
    if (block() || !isDefault(value)) ref() = std::move(value);
    return *this;
  }

  // The value; the default when there is no block.
  const T& get() const {
    const B* b = block();
    return b ? b->*M : defaults().*M;
  }
  operator const T&() const { return get(); }
  // The value to change in place; makes the block.
  T& ref() {
    B*& b = slot();
    if (!b) b = new B();
    return b->*M;
  }
  T* operator&() { return &ref(); }
  const T* operator&() const { return &get(); }

  // ---- numbers and texts ----
  template <class U> TrareField& operator+=(const U& v) {
    ref() += v;
    return *this;
  }
  template <class U> TrareField& operator-=(const U& v) {
    ref() -= v;
    return *this;
  }
  template <class U> TrareField& operator*=(const U& v) {
    ref() *= v;
    return *this;
  }
  template <class U> TrareField& operator/=(const U& v) {
    ref() /= v;
    return *this;
  }

  // ---- pointers and events ----
  explicit operator bool() const requires(!std::is_arithmetic_v<T>) && requires(const T& t) {
    static_cast<bool>(t);
  }
  { return static_cast<bool>(get()); }
  auto operator->() const requires requires(const T& t) { t.operator->(); }
  { return get().operator->(); }
  decltype(auto) operator*() const requires requires(const T& t) { *t; }
  { return *get(); }
  template <class... A>
  decltype(auto) operator()(A&&... a) const requires std::is_invocable_v<const T&, A...> {
    return get()(std::forward<A>(a)...);
  }
  // Frees what a pointer field holds (or takes p); no block is made for none.
  template <class... A> void reset(A&&... a) requires requires(T& t) {
    t.reset(std::forward<A>(a)...);
  }
  {
    if (block() || sizeof...(A) > 0) ref().reset(std::forward<A>(a)...);
  }

  // ---- texts and lists: reading ----
  bool empty() const requires requires(const T& t) { t.empty(); }
  { return get().empty(); }
  size_t size() const requires requires(const T& t) { t.size(); }
  { return get().size(); }
  size_t length() const requires requires(const T& t) { t.length(); }
  { return get().length(); }
  const char* c_str() const requires requires(const T& t) { t.c_str(); }
  { return get().c_str(); }
  auto data() const requires requires(const T& t) { t.data(); }
  { return get().data(); }
  auto begin() const requires requires(const T& t) { t.begin(); }
  { return get().begin(); }
  auto end() const requires requires(const T& t) { t.end(); }
  { return get().end(); }
  decltype(auto) front() const requires requires(const T& t) { t.front(); }
  { return get().front(); }
  decltype(auto) back() const requires requires(const T& t) { t.back(); }
  { return get().back(); }
  decltype(auto) operator[](size_t i) const requires requires(const T& t) { t[i]; }
  { return get()[i]; }
  // Changing a list's items in place: without a block, those of an empty
  // list that stays empty (a loop runs no step and makes no block; like any
  // empty list, it has no first, last or indexed item).
  auto begin() requires requires(T& t) { t.begin(); }
  { return changing().begin(); }
  auto end() requires requires(T& t) { t.end(); }
  { return changing().end(); }
  decltype(auto) front() requires requires(T& t) { t.front(); }
  { return changing().front(); }
  decltype(auto) back() requires requires(T& t) { t.back(); }
  { return changing().back(); }
  decltype(auto) operator[](size_t i) requires requires(T& t) { t[i]; }
  { return changing()[i]; }
  template <class... A> auto find(A&&... a) const requires requires(const T& t) {
    t.find(std::forward<A>(a)...);
  }
  { return get().find(std::forward<A>(a)...); }
  template <class... A> auto rfind(A&&... a) const requires requires(const T& t) {
    t.rfind(std::forward<A>(a)...);
  }
  { return get().rfind(std::forward<A>(a)...); }
  template <class... A> auto substr(A&&... a) const requires requires(const T& t) {
    t.substr(std::forward<A>(a)...);
  }
  { return get().substr(std::forward<A>(a)...); }
  template <class... A> auto compare(A&&... a) const requires requires(const T& t) {
    t.compare(std::forward<A>(a)...);
  }
  { return get().compare(std::forward<A>(a)...); }

  // ---- texts and lists: changes (clearing makes no block) ----
  void clear() requires requires(T& t) { t.clear(); }
  {
    if (B* b = block()) (b->*M).clear();
  }
  template <class... A> decltype(auto) push_back(A&&... a) requires requires(T& t) {
    t.push_back(std::forward<A>(a)...);
  }
  { return ref().push_back(std::forward<A>(a)...); }
  template <class... A> decltype(auto) emplace_back(A&&... a) requires requires(T& t) {
    t.emplace_back(std::forward<A>(a)...);
  }
  { return ref().emplace_back(std::forward<A>(a)...); }
  void resize(size_t n) requires requires(T& t) { t.resize(n); }
  {
    if (block() || n) ref().resize(n);
  }
  void reserve(size_t n) requires requires(T& t) { t.reserve(n); }
  {
    if (block() || n) ref().reserve(n);
  }
  template <class... A> decltype(auto) append(A&&... a) requires requires(T& t) {
    t.append(std::forward<A>(a)...);
  }
  { return ref().append(std::forward<A>(a)...); }
  template <class... A> decltype(auto) assign(A&&... a) requires requires(T& t) {
    t.assign(std::forward<A>(a)...);
  }
  { return ref().assign(std::forward<A>(a)...); }

  // ---- comparisons and concatenation of class values ----
  friend bool operator==(const TrareField& a, const T& b) requires std::is_class_v<T> {
    return a.get() == b;
  }
  friend bool operator==(const TrareField& a, const TrareField& b) requires std::is_class_v<T> {
    return a.get() == b.get();
  }
  friend auto operator<=>(const TrareField& a, const T& b) requires std::is_class_v<T> &&
      requires(const T& t) {
    t < t;
  }
  { return a.get() <=> b; }
  friend T operator+(const TrareField& a, const T& b) requires std::is_class_v<T> {
    return a.get() + b;
  }
  friend T operator+(const T& a, const TrareField& b) requires std::is_class_v<T> {
    return a + b.get();
  }
  friend T operator+(const TrareField& a, const TrareField& b) requires std::is_class_v<T> {
    return a.get() + b.get();
  }
  friend T operator+(const TrareField& a, char c) requires std::is_same_v<T, std::string> {
    return a.get() + c;
  }
  friend std::ostream& operator<<(std::ostream& o,
                                  const TrareField& f) requires std::is_same_v<T, std::string> {
    return o << f.get();
  }

private:
  B* block() const { return *reinterpret_cast<B* const*>(this); }
  B*& slot() { return *reinterpret_cast<B**>(this); }
  T& changing() {
    static T none;
    B* b = block();
    return b ? b->*M : none;
  }
  static const B& defaults() {
    static const B b;
    return b;
  }
  static bool isDefault(const T& v) {
    if constexpr (requires { v == v; } && !std::is_class_v<T>)
      return v == defaults().*M;
    else if constexpr (requires { v.empty(); })
      return v.empty();
    else if constexpr (requires { static_cast<bool>(v); })
      return !static_cast<bool>(v);
    else
      return false;
  }
};

// The slot of one text of TrareText, taken from a pool of equal slots (no
// heap header each); rareTextNew throws std::bad_alloc when memory runs out.
std::string* rareTextNew(const std::string& s);
std::string* rareTextNew(std::string&& s);
void rareTextFree(std::string* s) noexcept; // destroys the text and frees its slot
struct TrareTextFree {
  void operator()(std::string* s) const noexcept { rareTextFree(s); }
};

// Text held through one pointer, made when first set to something not
// empty: an object that has none carries 8 bytes for it. Reads as
// `const std::string&` (empty when none), takes text, copies as a value and
// offers the common string calls; `ref()` is the text itself for changes in
// place.
class TrareText {
public:
  TrareText() = default;
  // Explicit from std::string, so that `c ? text : someString` is a string.
  explicit TrareText(const std::string& s) { *this = s; }
  explicit TrareText(std::string&& s) { *this = std::move(s); }
  TrareText(const char* s) { *this = std::string(s); }
  TrareText(const TrareText& o) { *this = o.get(); }
  TrareText(TrareText&& o) noexcept : p(std::move(o.p)) {}
  TrareText& operator=(const TrareText& o) { return *this = o.get(); }
  TrareText& operator=(TrareText&& o) noexcept {
    p = std::move(o.p);
    return *this;
  }
  TrareText& operator=(const std::string& s) {
    if (p)
      *p = s;
    else if (!s.empty())
      p.reset(rareTextNew(s));
    return *this;
  }
  TrareText& operator=(std::string&& s) {
    if (p)
      *p = std::move(s);
    else if (!s.empty())
      p.reset(rareTextNew(std::move(s)));
    return *this;
  }
  TrareText& operator=(const char* s) { return *this = std::string(s); }

  const std::string& get() const { return p ? *p : empty_(); }
  operator const std::string&() const { return get(); }
  std::string& ref() {
    if (!p) p.reset(rareTextNew(std::string()));
    return *p;
  }

  bool empty() const { return !p || p->empty(); }
  size_t size() const { return get().size(); }
  size_t length() const { return get().size(); }
  const char* c_str() const { return get().c_str(); }
  const char* data() const { return get().data(); }
  auto begin() const { return get().begin(); }
  auto end() const { return get().end(); }
  char front() const { return get().front(); }
  char back() const { return get().back(); }
  char operator[](size_t i) const { return get()[i]; }
  template <class... A> auto find(A&&... a) const { return get().find(std::forward<A>(a)...); }
  template <class... A> auto rfind(A&&... a) const { return get().rfind(std::forward<A>(a)...); }
  template <class... A> auto substr(A&&... a) const { return get().substr(std::forward<A>(a)...); }
  template <class... A> auto compare(A&&... a) const {
    return get().compare(std::forward<A>(a)...);
  }
  // Emptying keeps no text behind.
  void clear() { p.reset(); }
  template <class U> TrareText& operator+=(const U& v) {
    ref() += v;
    return *this;
  }
  template <class... A> TrareText& append(A&&... a) {
    ref().append(std::forward<A>(a)...);
    return *this;
  }
  template <class... A> TrareText& assign(A&&... a) {
    ref().assign(std::forward<A>(a)...);
    return *this;
  }
  void push_back(char c) { ref().push_back(c); }

  friend bool operator==(const TrareText& a, const TrareText& b) { return a.get() == b.get(); }
  friend bool operator==(const TrareText& a, const std::string& b) { return a.get() == b; }
  friend bool operator==(const TrareText& a, const char* b) { return a.get() == b; }
  friend auto operator<=>(const TrareText& a, const TrareText& b) { return a.get() <=> b.get(); }
  friend auto operator<=>(const TrareText& a, const std::string& b) { return a.get() <=> b; }
  friend std::string operator+(const TrareText& a, const std::string& b) { return a.get() + b; }
  friend std::string operator+(const std::string& a, const TrareText& b) { return a + b.get(); }
  friend std::string operator+(const TrareText& a, const TrareText& b) { return a.get() + b.get(); }
  friend std::string operator+(const TrareText& a, const char* b) { return a.get() + b; }
  friend std::string operator+(const char* a, const TrareText& b) { return a + b.get(); }
  friend std::string operator+(const TrareText& a, char b) { return a.get() + b; }
  friend std::string operator+(char a, const TrareText& b) { return a + b.get(); }
  template <class O>
  friend decltype(auto) operator<<(O& o, const TrareText& t) requires
      requires(O& s, const std::string& x) {
    s << x;
  }
  { return o << t.get(); }

private:
  static const std::string& empty_() {
    static const std::string none;
    return none;
  }
  std::unique_ptr<std::string, TrareTextFree> p;
};

// The name of a procedure on the trace, kept in parts so that beginning one
// copies no text: the stored name of the worker's class (none for a name given
// whole) and the procedure's own name, either a text of static storage that
// is pointed to (a literal) or a copy. It reads as "Class.name".
struct TprocName {
  const std::string* cls = nullptr;        // the class's stored name; none: no class part
  const std::type_info* clsType = nullptr; // the type whose name `cls` is
  const char* lit = nullptr;               // the name when of static storage; none: `own`
  std::string own;                         // the name otherwise

  bool empty() const { return !cls && (lit ? !*lit : own.empty()); }
  // The name as the trace shows it: "Class.name", or the name given whole.
  std::string text() const;
  // Writes the same text in pieces through `write(const char*)`, without
  // allocating (the fatal-signal report uses it).
  template <class W> void write(W&& write) const {
    if (cls) {
      write(cls->c_str());
      write(".");
    }
    write(lit ? lit : own.c_str());
  }
};

// The rarely set state of a worker object (TzqObject), made on first use.
struct TzqRare {
  std::string err;    // error text or step label
  TprocName procname; // procedure under way
  std::string id;     // identifier given at construction
  std::string key;    // free text for the owner
  TNotifyEvent onPercent;
  std::shared_ptr<const void> life; // see lifeToken
  int32_t fpercent = 0;
  int32_t startPc = 0;
  int32_t finishPC = 0;
  bool logging = true;
  bool extraLogging = false;
};

// ---------------------------------------------------------------------------
// Worker base class: identifier, logging switches, progress percentage mapped
// into a sub-range, error text and the procedure under way. The texts, the
// progress and the logging switches live in a block made when first set
// (TrareField), so that an object that never sets them (a drawing's objects,
// of which millions may be held) carries one pointer for them all.
class TzqObject {
public:
  TzqObject();
  explicit TzqObject(const std::string& id);
  virtual ~TzqObject();
  TzqObject(const TzqObject&) = delete;
  TzqObject& operator=(const TzqObject&) = delete;

  // The class name of the dynamic type, as it appears in log lines, error
  // texts and the procedure trace.
  std::string getClassName() const { return className(typeid(*this)); }
  // The module that declares the class ("r_base"); descendants override it.
  virtual const char* moduleName() const { return "r_base"; }

  // Progress change: maps `value` (0..100) into startPc..finishPC (rounding
  // halves to even), then calls onPercent, or passes the value on to `os`
  // (whose own goes to the progress sink's percentAlone).
  void setpercent(int32_t value);
  // Sets the error text or step label; unwinds the procedure trace to this
  // object. Outside a procedure the text is prefixed "module.Class.".
  void seterr(const std::string& text);
  void seterr(const char* text);
  // Begins the named procedure; an empty name ends the procedure under way.
  void setproc(const std::string& name);
  // The same for a name of static storage (a literal), which the trace keeps
  // a pointer to instead of a copy: a worker that begins a procedure per
  // object drawn copies no text.
  void setproc(const char* name);
  // One line "module.Class.text" to the program log when `logging` is on.
  void log(const std::string& text);
  // The same as log when `extraLogging` is on.
  void logEx(const std::string& text);

  int32_t percent() const { return fpercent; }
  const std::string& err() const { return ferr; }
  // "Class.procedure" under way; empty when none.
  std::string procname() const { return fprocname.get().text(); }

  union {
    TzqRare* frare = nullptr; // the block of the fields below; none until one is set
    TrareField<TzqRare, &TzqRare::fpercent> fpercent; // progress after mapping, 0..100
    TrareField<TzqRare, &TzqRare::startPc> startPc;   // start of the progress window
    TrareField<TzqRare, &TzqRare::finishPC>
        finishPC;                                   // end of the progress window; 0 = not set (100)
    TrareField<TzqRare, &TzqRare::logging> logging; // log writes only when true
    // logEx writes only when true; cleared on ending a procedure
    TrareField<TzqRare, &TzqRare::extraLogging> extraLogging;
    TrareField<TzqRare, &TzqRare::err> ferr;            // error text or step label; empty when none
    TrareField<TzqRare, &TzqRare::procname> fprocname;  // procedure under way; empty when none
    TrareField<TzqRare, &TzqRare::onPercent> onPercent; // called after every progress change
    TrareField<TzqRare, &TzqRare::id> id;               // identifier given at construction
    TrareField<TzqRare, &TzqRare::key> key;             // free text for the owner
  };

  // A token that expires when this object is freed: a reference that may
  // outlive the object (the sender of a pending delayed event) keeps a weak
  // copy and checks it before use.
  std::weak_ptr<const void> lifeToken() const;

private:
  // Begins a procedure named by a literal (kept as a pointer) or by a text
  // (copied): one of the two is set.
  void procBegun(const char* lit, const std::string* own);
};

// Ends the procedure `ob` began when the guard goes out of scope, on every
// exit path: `TzqObject::setproc("name"); ProcGuard g(*this);`. Ending a
// procedure clears the object's error text; on a failure exit, mark the guard
// with fail() or result(false) so the cause set with seterr stays for the
// caller to read.
class ProcGuard {
public:
  explicit ProcGuard(TzqObject& ob) : fob(ob) {}
  ~ProcGuard();
  ProcGuard(const ProcGuard&) = delete;
  ProcGuard& operator=(const ProcGuard&) = delete;

  // Keeps the error text when the procedure ends; returns false.
  bool fail() {
    fkeep = true;
    return false;
  }
  // Keeps the error text when `ok` is false; returns `ok`.
  bool result(bool ok) {
    fkeep = !ok;
    return ok;
  }

private:
  TzqObject& fob;
  bool fkeep = false;
};

// One entry of the procedure trace: a qualified procedure name, the object
// that began it (none for free routines) and what kind of object that is,
// which chooses the suffix that getProc shows after the name.
struct TprocEntry {
  enum Kind { none, worker, control }; // control: " [err]]"; worker: " [[err]"; none: no suffix
  TprocName name;
  const void* ob = nullptr; // the object that began the procedure, may be none
  Kind kind = none;
  const std::string* errText = nullptr; // that object's error text; none for Kind none
};

} // namespace korvane
