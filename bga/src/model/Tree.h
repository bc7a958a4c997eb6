// Walks of the model's tree: components, their arrays, the arrays' balls.
// Daughters are reached by slot from 0 to GetMaxIndex; empty slots and
// shapes of another class are skipped.
#pragma once
#include "YBGA.h"

namespace lumarix::bga {

template <class T>
T* Daughter(YShape* s, unsigned i) {
  return s && i < s->GetMaxIndex() ? dynamic_cast<T*>(s->GetDaughter(i)) : nullptr;
}

template <class Fn>
void ForEachComponent(YShape* model, Fn fn) {
  for (unsigned i = 0; i < model->GetMaxIndex(); ++i)
    if (auto* c = Daughter<YBGAComponent>(model, i)) fn(c);
}

template <class Fn>
void ForEachArray(YShape* component, Fn fn) {
  for (unsigned i = 0; i < component->GetMaxIndex(); ++i)
    if (auto* a = Daughter<YBGAArray>(component, i)) fn(a);
}

template <class Fn>
void ForEachBallOfArray(YShape* array, Fn fn) {
  for (unsigned i = 0; i < array->GetMaxIndex(); ++i)
    if (auto* b = Daughter<YBGABall>(array, i)) fn(b);
}

template <class Fn>
void ForEachBallOf(YShape* model, Fn fn) {
  ForEachComponent(model, [&](YBGAComponent* c) { ForEachArray(c, [&](YBGAArray* a) { ForEachBallOfArray(a, fn); }); });
}

// The ball's nominal diameter (its circle shape), the rest kept.
inline void SetNominalDiameter(YBGABall* b, float d) {
  const YCircle& c = b->GetCircle();
  b->YCircleShape::Set(c.GetCenter(), d, c.GetAngle(), c.GetDirect());
}

}  // namespace lumarix::bga
