// Growable lists indexed from 1, as the whole code base counts them.
#pragma once

#include <algorithm>
#include <vector>

#include "ZEMUnicodeString.h"

template <typename T>
class ZEMOneBasedList {
 public:
  int Size() const { return static_cast<int>(_Items.size()); }
  void Append(const T& item) { _Items.push_back(item); }
  void RemoveAll() { _Items.clear(); }
  void Reserve(int count) { _Items.reserve(count > 0 ? static_cast<size_t>(count) : 0); }
  // Position 1 is the first item; the caller keeps to 1..Size().
  T& operator[](int position) { return _Items[static_cast<size_t>(position - 1)]; }
  const T& operator[](int position) const { return _Items[static_cast<size_t>(position - 1)]; }

  // 1-based position of the first item equal to value at or after position
  // from (1 when from is below 1), or 0 when there is none.
  int Locate(const T& value, int from = 1) const {
    for (size_t i = from > 1 ? static_cast<size_t>(from - 1) : 0; i < _Items.size(); ++i)
      if (_Items[i] == value) return static_cast<int>(i + 1);
    return 0;
  }

  const std::vector<T>& Items() const { return _Items; }

 protected:
  std::vector<T> _Items;
};

// List of int.
class ZEMRawCollint : public ZEMOneBasedList<int> {
 public:
  // Sorts ascending in place.
  void QuickSort() { std::sort(_Items.begin(), _Items.end()); }
};

// List of untyped pointers; the list never owns what they point to.
class ZEMRawCollPV : public ZEMOneBasedList<void*> {};

// List of strings, held by value.
class ZEMListValZEMUnicodeString : public ZEMOneBasedList<ZEMUnicodeString> {};
