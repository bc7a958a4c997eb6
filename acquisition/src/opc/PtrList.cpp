/*
 * Keeps a doubly linked list of untyped pointers, whose first_ and last_ are both null when it is
 * empty. Removals go through RemoveAt, which relinks the neighbours or the ends, frees the node
 * and hands back the element. Walks return null at the end, so a stored null element looks like
 * the end.
 */
#include <new>

#include "YAcquisition.h"

YPtrList::~YPtrList() { Clear(); }

void YPtrList::AddHead(void* element) {
  Node* n = new Node{first_, nullptr, element};
  if (first_) first_->prev = n;
  else last_ = n;
  first_ = n;
  ++count_;
}

void YPtrList::AddTail(void* element) {
  Node* n = new Node{nullptr, last_, element};
  if (last_) last_->next = n;
  else first_ = n;
  last_ = n;
  ++count_;
}

void* YPtrList::RemoveHead() {
  Position p = first_;
  return p ? RemoveAt(p) : nullptr;
}

void* YPtrList::RemoveTail() {
  Position p = last_;
  return p ? RemoveAt(p) : nullptr;
}

void* YPtrList::RemoveAt(Position& pos) {
  Node* n = pos;
  if (!n) return nullptr;
  if (n->prev) n->prev->next = n->next;
  else first_ = n->next;
  if (n->next) n->next->prev = n->prev;
  else last_ = n->prev;
  void* e = n->element;
  delete n;
  pos = nullptr;
  --count_;
  return e;
}

void* YPtrList::GetHead(Position& pos) const {
  pos = first_;
  return pos ? pos->element : nullptr;
}
void* YPtrList::GetTail(Position& pos) const {
  pos = last_;
  return pos ? pos->element : nullptr;
}
void* YPtrList::GetNext(Position& pos) const {
  if (pos) pos = pos->next;
  return pos ? pos->element : nullptr;
}
void* YPtrList::GetPrev(Position& pos) const {
  if (pos) pos = pos->prev;
  return pos ? pos->element : nullptr;
}

// Frees the elements as raw memory, so no destructor runs, whereas Clear leaves them alone.
void YPtrList::RemoveAll() {
  while (first_) ::operator delete(RemoveHead());
}

void YPtrList::Clear() {
  while (first_) RemoveHead();
}
