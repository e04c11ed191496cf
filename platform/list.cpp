// TList and TListEnum. Live nodes are chained forward by shared references
// (backward by plain pointers); a removed node keeps a shared reference to
// the node that preceded it, so a walk that stands on it finds its way back
// to the live chain and carries on with whatever follows there now.
#include "platform/list.h"

bool TListEnum::HasNext() {
  if (!cursor_) return false;
  // Standing on a removed node: step back to the live node it followed.
  while (cursor_->removed && cursor_->back) cursor_ = std::shared_ptr<TListNode>(cursor_->back);
  if (cursor_->removed) {  // the list itself is gone
    cursor_.reset();
    return false;
  }
  return cursor_->next != nullptr;
}

ObjectRef TListEnum::NextObject() {
  if (!HasNext()) return nullptr;
  cursor_ = cursor_->next;
  return cursor_->value;
}

const ObjectRef* TListEnum::NextRef() {
  if (!HasNext()) return nullptr;
  cursor_ = cursor_->next;
  return &cursor_->value;
}

TList::TList() : head_(std::make_shared<TListNode>()) { head_->prev = head_.get(); }

TList::~TList() {
  Clear();
  // A walk still standing on the sentinel must end.
  head_->removed = true;
}

namespace {
constexpr size_t kMaxSpareNodes = 4096;
}

std::shared_ptr<TListNode> TList::NewNode() {
  if (spare_.empty()) return std::make_shared<TListNode>();
  std::shared_ptr<TListNode> node = std::move(spare_.back());
  spare_.pop_back();
  return node;
}

// Only a node that nothing else refers to (no walk stands on it, no removed
// node leads back to it) may be reused; the others stay behind as removed.
void TList::Recycle(std::shared_ptr<TListNode>&& node) {
  if (node.use_count() != 1 || spare_.size() >= kMaxSpareNodes) return;
  node->value.reset();
  node->next.reset();
  node->prev = nullptr;
  node->back.reset();
  node->removed = false;
  spare_.push_back(std::move(node));
}

void TList::AddLast(ObjectRef obj) {
  ++changes_;
  auto node = NewNode();
  node->value = std::move(obj);
  TListNode* tail = head_->prev;
  node->prev = tail;
  head_->prev = node.get();
  tail->next = std::move(node);
}

int TList::Remove(const Object* obj) {
  // The search takes no references; only the node found and the one before
  // it are held.
  TListNode* at = head_.get();
  while (at->next && at->next->value.get() != obj) at = at->next.get();
  if (!at->next) return 0;
  std::shared_ptr<TListNode> before = at == head_.get() ? head_ : at->prev->next;
  std::shared_ptr<TListNode> node = before->next;
  before->next = node->next;
  if (node->next) {
    node->next->prev = before.get();
  } else {
    head_->prev = before.get();
  }
  node->next.reset();
  node->prev = nullptr;
  node->value.reset();
  node->removed = true;
  node->back = std::move(before);
  ++changes_;
  Recycle(std::move(node));
  return 1;
}

void TList::Clear() {
  // Unlink one node at a time: dropping the chain whole would recurse once
  // per element.
  std::shared_ptr<TListNode> node = std::move(head_->next);
  head_->prev = head_.get();
  ++changes_;
  while (node) {
    std::shared_ptr<TListNode> next = std::move(node->next);
    node->prev = nullptr;
    node->value.reset();
    if (node.use_count() == 1) {
      Recycle(std::move(node));
    } else {
      node->removed = true;
      node->back = head_;
    }
    node = std::move(next);
  }
}

int TList::Contains(const Object* obj) const {
  for (const TListNode* node = head_->next.get(); node; node = node->next.get()) {
    if (node->value.get() == obj) return 1;
  }
  return 0;
}

int TList::Count() const {
  int count = 0;
  for (const TListNode* node = head_->next.get(); node; node = node->next.get()) ++count;
  return count;
}

bool TList::IsEmpty() const { return head_->next == nullptr; }

TListEnum TList::ObjectEnumerator() const { return TListEnum(head_); }
