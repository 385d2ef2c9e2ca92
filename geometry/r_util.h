#pragma once
// List operations on the shared coordinate and number lists (foundation/r_types.h):
// emptying, copying, deleting, inserting after a position, appending with the
// repeated-point rule, keyed insertion, search with or without a tolerance,
// reversing, joining lines end to end, comparing lines and comma texts.
// One process-wide instance, `util`, made by the environment object at start or
// on first use through getUtil().
#include <memory>
#include <string>

#include "foundation/r_types.h"

namespace korvane {

class Tutil {
public:
  // When false, the single-point `add` forms do not append a point equal to the last one.
  bool allowduplicates = false;

  // Empty a list; a list of lists empties every member first.
  void clear(TiList& l);
  void clear(TcList& l);
  void clear(Tdlist& l); // also Ttlist
  void clear(Txyvalues& l);
  void clear(Txyzvalues& l);
  void clear(Tpoints& l);
  void clear(TpolyIlist& l);
  void clear(TpolyDlist& l);
  void clear(TpolyPoints& l);
  void clear(TpolyXyValues& l);
  void clear(TpolyPolyXYvalues& l);
  void clear(TpolyXyzValues& l);

  // target := an independent copy of source.
  void copy(const TiList& source, TiList& target);
  void copy(const TcList& source, TcList& target);
  void copy(const Tpoints& source, Tpoints& target);
  void copy(const Tdlist& source, Tdlist& target);
  void copy(const Txyvalues& source, Txyvalues& target);
  void copy(const Txyzvalues& source, Txyzvalues& target);
  void copy(const TpolyXyValues& source, TpolyXyValues& target);
  void copy(const TpolyPolyXYvalues& source, TpolyPolyXYvalues& target);
  void copy(const TpolyXyzValues& source, TpolyXyzValues& target);
  void copy(const TpolyIlist& source, TpolyIlist& target);

  // Remove the element at index; an index outside 0..count-1 leaves the list unchanged.
  void delete_(TiList& l, int32_t index);
  void delete_(Tdlist& l, int32_t index);
  void delete_(Tpoints& l, int32_t index);
  void delete_(Txyvalues& l, int32_t index);
  void delete_(Txyzvalues& l, int32_t index);
  void delete_(TpolyXyValues& l, int32_t index);
  void delete_(TpolyPolyXYvalues& l, int32_t index);
  void delete_(TpolyPoints& l, int32_t index);
  void delete_(TpolyIlist& l, int32_t index);

  // Put an element at index prior + 1 (prior -1: at the front). The point forms
  // append through `add` (repeated-point rule) when prior is at or past the last
  // index; the number forms append when prior is count - 1 or more.
  void insert(Tpoints& l, int32_t prior, int32_t x, int32_t y);
  void insert(Txyvalues& l, int32_t prior, double x, double y);
  void insert(Txyzvalues& l, int32_t prior, double x, double y, double z);
  void insert(TpolyXyValues& l, int32_t prior, const Txyvalues& xy);
  void insert(TiList& l, int32_t prior, int32_t value);
  void insert(Tdlist& l, int32_t prior, double value); // also Ttlist

  // Append; the result is the index that now holds the value. The single-point
  // forms refuse a repeat of the last point while `allowduplicates` is false and
  // then return the last index.
  int32_t add(TiList& l, int32_t value);
  int32_t add(TcList& l, uint32_t value);
  int32_t add(Tdlist& l, double value); // also Ttlist
  int32_t add(TpolyIlist& l, const TiList& value);
  int32_t add(Txyvalues& l, double x, double y);
  int32_t add(Txyvalues& l, const xyrec& xy);
  // A repeat is a point whose x and y both differ from the last point's by less than tolerance.
  int32_t add(Txyvalues& l, double x, double y, double tolerance);
  int32_t add(Tpoints& l, int32_t x, int32_t y);
  int32_t add(Txyzvalues& l, double x, double y, double z);
  void add(TpolyPoints& l, const Tpoints& xy, bool reverse = false);
  int32_t add(TpolyXyValues& l, const Txyvalues& xy);
  void add(TpolyXyValues& l, const Txyvalues& xy, bool reverse);
  // Grows the part count to index + 1 with empty parts, then adds the point to part index.
  void add(TpolyXyValues& l, int32_t index, double x, double y);
  void add(TpolyXyValues& l, const TpolyXyValues& xy);
  void add(TpolyPolyXYvalues& l, const TpolyXyValues& xy);
  void add(TpolyXyzValues& l, const Txyzvalues& xyz);

  // Keyed insertion into a list held in order; the result is the index at which
  // the value stands. A new value goes after its equals.
  int32_t addSorted(Tdlist& l, double value, bool lowestFirst, bool allowduplicates = true);
  int32_t addSorted(TiList& l, int32_t value, bool lowestFirst);
  int32_t addSorted(TiList& l, int32_t value, bool lowestFirst, bool allowduplicates);
  // x,y,u points kept in ascending z; an equal u just before the place is refused.
  int32_t addSorted(Txyzvalues& xyu, double x, double y, double u);
  // x,u pairs stored as (x, u) and kept in order of y.
  int32_t addSorted(Txyvalues& xu, double x, double u);
  int32_t addSorted(Txyvalues& xu, double x, double u, bool allowduplicates);
  int32_t addSorted(Txyvalues& xu, double x, double u, bool lowestfirst, bool allowduplicates);
  // Screen points kept in ascending x.
  int32_t addSorted(Tpoints& pt, int32_t x, int32_t y);

  // Membership and search from the front; indexOf gives -1 when there is no match.
  bool inList(const TiList& l, int32_t value) const;
  bool inList(const Tdlist& l, double value) const;
  bool inList(const Tdlist& l, double value, double tolerance) const;
  bool inList(const Txyvalues& l, double x, double y) const;
  bool inList(const Txyvalues& l, double x, double y, double snap) const;
  int32_t indexOf(const TiList& l, int32_t value) const;
  int32_t indexOf(const TcList& l, uint32_t value) const;
  int32_t indexOf(const Tdlist& l, double value) const;
  int32_t indexOf(const Txyvalues& l, double x, double y) const;
  int32_t indexOf(const Txyvalues& l, const xyrec& value) const;
  int32_t indexOf(const Txyvalues& l, double x, double y, double snap) const;
  int32_t indexOf(const Txyzvalues& l, double x, double y, double z) const;
  int32_t indexOf(const Txyzvalues& l, double x, double y, double z, double xysnap) const;
  int32_t indexOf(const Tpoints& l, int32_t x, int32_t y) const;
  int32_t indexOf(const Tpoints& l, int32_t x) const; // the first value alone
  int32_t indexOf(const TpolyIlist& l, const TiList& value) const;

  int32_t count(const TiList& l) const;
  int32_t count(const Txyvalues& l) const;
  int32_t count(const TpolyXyValues& l) const;
  // Points in part index; 0 for a part that does not exist.
  int32_t count(int32_t index, const TpolyXyValues& l) const;

  void reverse(TiList& l);
  void reverse(Tdlist& l);
  void reverse(Tpoints& l);
  void reverse(Txyvalues& l);
  void reverse(Txyzvalues& l);

  // Join source onto the end of list, reversed when asked; an exact repeat of the
  // joint (list's last element equal to source's first appended one) is dropped.
  Txyvalues& append(Txyvalues& list, const Txyvalues& source, bool reverse);
  void append(Txyvalues& list, const Txyvalues& source);
  Tpoints& append(Tpoints& list, const Tpoints& source, bool reverse);
  Tdlist& append(Tdlist& list, const Tdlist& source, bool reverse);
  TiList& append(TiList& list, const TiList& source, bool reverse);
  // Adds item to a comma-separated text; an item holding a comma is wrapped in double quotes.
  void append(std::string& commaStr, const std::string& item);

  // Whether two lines are the same line, in the same order or reversed (reverse true).
  bool duplicate(const Txyvalues& a, const Txyvalues& b, bool& reverse) const;
  bool duplicate(const Txyvalues& a, const Txyvalues& b) const;

  void swap(int32_t& a, int32_t& b);
  void swap(double& a, double& b);
  // Exchange elements a and b; indexes outside the list leave it unchanged.
  void swap(TiList& l, int32_t a, int32_t b);
  void swap(Tdlist& l, int32_t a, int32_t b);
  void swap(Txyvalues& l, int32_t a, int32_t b);
  void swap(Txyzvalues& l, int32_t a, int32_t b);
  void swap(TpolyIlist& l, int32_t a, int32_t b);
  void swap(TpolyXyValues& l, int32_t a, int32_t b);
};

// The process-wide instance; the environment object creates and frees it.
extern std::unique_ptr<Tutil> util;
// `util`, created on first use when the environment object has not made it yet.
Tutil& getUtil();

} // namespace korvane
