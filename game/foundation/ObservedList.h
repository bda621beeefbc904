#pragma once
// A list that tells listeners when it changes: `Changed(index)` when one element is replaced
// through the indexer, `Updated()` after every other change. Listeners run synchronously,
// after the change, on the caller's thread; raising with nobody subscribed is fine.
//
//   ObservedList<int> scores;
//   EventConnection c = scores.Updated.Subscribe([] { RefreshBoard(); });
//   scores.Add(12);       // Updated
//   scores[0] = 15;       // Changed(0)
//
// An index outside the list is a caller error: a write, insert or range removal with one logs
// an error and changes nothing (and notifies nobody); a read asserts, as for any list.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/log.h"

namespace drelk {

template <class T>
class ObservedList {
public:
    /// Raised with the index of an element replaced through the indexer.
    Event<int> Changed;
    /// Raised after any other change (also after a Remove that found nothing).
    Event<> Updated;

    /// What the non-const indexer returns: reads like the element, writing it notifies.
    class ElementRef {
    public:
        ElementRef& operator=(T value) {
            if (!list_.InRange(index_)) {
                list_.Fault("index", index_);
                return *this;
            }
            list_.items_[static_cast<std::size_t>(index_)] = std::move(value);
            list_.Changed.Invoke(index_);
            return *this;
        }
        ElementRef& operator=(const ElementRef& other) { return *this = static_cast<const T&>(other); }
        operator const T&() const { return std::as_const(list_)[index_]; }
        friend bool operator==(const ElementRef& a, const T& b) { return static_cast<const T&>(a) == b; }

    private:
        friend class ObservedList;
        ElementRef(ObservedList& list, int index) : list_(list), index_(index) {}
        ObservedList& list_;
        int index_;
    };

    ObservedList() = default;
    ObservedList(std::initializer_list<T> items) : items_(items) {}
    // Listeners belong to the list they joined; a copy of the elements would not carry them.
    ObservedList(const ObservedList&) = delete;
    ObservedList& operator=(const ObservedList&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    const std::vector<T>& items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    bool Contains(const T& item) const { return IndexOf(item) >= 0; }
    int IndexOf(const T& item) const {
        const auto it = std::find(items_.begin(), items_.end(), item);
        return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
    }

    const T& operator[](int index) const {
        assert(InRange(index) && "ObservedList index out of range");
        return items_[static_cast<std::size_t>(index)];
    }
    /// Assigning through the result raises Changed, also when the value is the same.
    ElementRef operator[](int index) { return ElementRef(*this, index); }

    void Add(T item) {
        items_.push_back(std::move(item));
        Updated.Invoke();
    }
    /// Removes the first equal element; true when one was found. Raises Updated either way.
    bool Remove(const T& item) {
        const auto it = std::find(items_.begin(), items_.end(), item);
        const bool found = it != items_.end();
        if (found) items_.erase(it);
        Updated.Invoke();
        return found;
    }
    template <class Range>
    void AddRange(const Range& collection) {
        items_.insert(items_.end(), std::begin(collection), std::end(collection));
        Updated.Invoke();
    }
    void AddRange(std::initializer_list<T> collection) { AddRange<std::initializer_list<T>>(collection); }
    void RemoveRange(int index, int count) {
        if (index < 0 || count < 0 || index > Count() - count) return Fault("range", index);
        items_.erase(items_.begin() + index, items_.begin() + index + count);
        Updated.Invoke();
    }
    void Clear() {
        items_.clear();
        Updated.Invoke();
    }
    void Insert(int index, T item) {
        if (index < 0 || index > Count()) return Fault("insert index", index);
        items_.insert(items_.begin() + index, std::move(item));
        Updated.Invoke();
    }
    template <class Range>
    void InsertRange(int index, const Range& collection) {
        if (index < 0 || index > Count()) return Fault("insert index", index);
        items_.insert(items_.begin() + index, std::begin(collection), std::end(collection));
        Updated.Invoke();
    }
    void InsertRange(int index, std::initializer_list<T> collection) {
        InsertRange<std::initializer_list<T>>(index, collection);
    }
    /// Removes every element for which `match` is true; returns how many. Raises Updated.
    template <class Predicate>
    int RemoveAll(Predicate match) {
        const auto keptEnd = std::remove_if(items_.begin(), items_.end(), match);
        const int removed = static_cast<int>(items_.end() - keptEnd);
        items_.erase(keptEnd, items_.end());
        Updated.Invoke();
        return removed;
    }

private:
    bool InRange(int index) const { return index >= 0 && index < Count(); }
    void Fault(const char* what, int index) const {
        Debug::LogError(std::string("ObservedList: ") + what + " " + std::to_string(index) + " is outside the " +
                        std::to_string(Count()) + " elements");
    }

    std::vector<T> items_;
};

}  // namespace drelk
