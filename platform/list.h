// TList: a doubly linked list of shared object references, and its
// enumerator. A walk steps past an element before handing it out, so the
// element just handed out may be removed, and elements appended during a
// walk are visited by that same walk. Removing any other element, or
// clearing the list, during a walk is safe too: removed elements are never
// handed out.
#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/runtime.h"

class TList;

struct TListNode {
  ObjectRef value;
  std::shared_ptr<TListNode> next;  // live nodes only
  TListNode* prev = nullptr;        // live nodes only; the sentinel's is the tail
  std::shared_ptr<TListNode> back;  // removed nodes: the predecessor at removal
  bool removed = false;
};

// Tells whether an object is a T. A walk meets few classes: an object of
// exactly T, or of the class that last failed, is told apart without a full
// downcast.
template <class T>
class TTypeMatch {
 public:
  T* operator()(Object* o) {
    if (!o) return nullptr;
    const std::type_info& type = typeid(*o);
    if (&type == miss_) return nullptr;
    if (type == typeid(T)) return static_cast<T*>(o);
    T* t = dynamic_cast<T*>(o);
    if (!t) miss_ = &type;
    return t;
  }

 private:
  const std::type_info* miss_ = nullptr;
};

class TListEnum {
 public:
  TListEnum() = default;  // an empty walk
  bool HasNext();
  // The next element (skipping any removed since the walk passed them), or null at the end.
  ObjectRef NextObject();
  // The same step, handing out the list's own reference to the element
  // (null at the end) instead of a copy; it holds until the walk moves on.
  const ObjectRef* NextRef();

 private:
  friend class TList;
  explicit TListEnum(std::shared_ptr<TListNode> cursor) : cursor_(std::move(cursor)) {}
  // The node last handed out (the list's sentinel before the first); the
  // next element is found from it when asked, so appends are seen.
  std::shared_ptr<TListNode> cursor_;
};

class TList : public Object {
 public:
  TList();
  ~TList() override;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;

  void AddLast(ObjectRef obj);
  // Removes the first element that is this very object; 1 when one was removed.
  int Remove(const Object* obj);
  int Remove(const ObjectRef& obj) { return Remove(obj.get()); }
  void Clear();
  // 1 when an element is this very object (identity).
  int Contains(const Object* obj) const;
  int Contains(const ObjectRef& obj) const { return Contains(obj.get()); }
  // Number of elements, counted by walking the list.
  int Count() const;
  bool IsEmpty() const;
  TListEnum ObjectEnumerator() const;
  // Goes up with every AddLast, Remove that removes and Clear: whoever keeps
  // something built from the list can tell that it is out of date.
  uint64_t Changes() const { return changes_; }

  // Typed walk: visits the elements that are a T, in order, passing over
  // others; same removal/append rules as ObjectEnumerator.
  //   for (const auto& tile : list->Each<TVOTile>()) ...   // tile is std::shared_ptr<TVOTile>
  template <class T>
  class TypedRange;
  template <class T>
  TypedRange<T> Each() const;

  // Visits the elements that are a T, in order, taking no reference to any:
  // for a walk that leaves the list as it is (the visit must not add,
  // remove or clear). visit(T& element, const ObjectRef& ref) returns true
  // to end the walk.
  template <class T, class F>
  void Scan(F&& visit) const {
    TTypeMatch<T> match;
    for (const TListNode* node = head_->next.get(); node; node = node->next.get()) {
      if (T* t = match(node->value.get())) {
        if (visit(*t, node->value)) return;
      }
    }
  }


 private:
  std::shared_ptr<TListNode> head_;  // sentinel
  uint64_t changes_ = 0;
  // Nodes unlinked while no walk stood on them, kept for reuse, so a list
  // that is cleared and refilled every frame stops asking the heap.
  std::vector<std::shared_ptr<TListNode>> spare_;
  std::shared_ptr<TListNode> NewNode();
  void Recycle(std::shared_ptr<TListNode>&& node);
};

template <class T>
class TList::TypedRange {
 public:
  class iterator {
   public:
    iterator() = default;
    explicit iterator(TListEnum e) : e_(std::move(e)), live_(true) { Advance(); }
    const std::shared_ptr<T>& operator*() const { return cur_; }
    iterator& operator++() { Advance(); return *this; }
    bool operator!=(const iterator&) const { return live_; }

   private:
    void Advance() {
      while (const ObjectRef* ref = e_.NextRef()) {
        if (T* t = match_(ref->get())) {
          cur_ = std::shared_ptr<T>(*ref, t);
          return;
        }
      }
      cur_.reset();
      live_ = false;
    }
    TListEnum e_;
    std::shared_ptr<T> cur_;
    TTypeMatch<T> match_;
    bool live_ = false;
  };
  explicit TypedRange(TListEnum e) : e_(std::move(e)) {}
  iterator begin() const { return iterator(e_); }
  iterator end() const { return iterator(); }

 private:
  TListEnum e_;
};

template <class T>
TList::TypedRange<T> TList::Each() const {
  return TypedRange<T>(ObjectEnumerator());
}

using TListRef = std::shared_ptr<TList>;
// A fixed-length array of list references (one tile list per layer). Shared
// by reference: resizing builds a new array; holders of the old keep it.
using TListArray = std::vector<TListRef>;
using TListArrayRef = std::shared_ptr<TListArray>;
