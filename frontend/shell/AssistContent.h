// The training assistant's lessons: 11 topic titles, 44 lesson titles and,
// per lesson, up to 20 page slots (slot k is page k + 1; the first empty
// slot ends the lesson). Built once when the assistant is made.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace lumarix::frontend {

constexpr int kAssistTopics = 11;
constexpr int kAssistItems = 44;
constexpr int kAssistPageSlots = 20;

extern std::vector<std::string> AssistTopicNames;
extern std::vector<std::string> AssistItemNames;
extern std::vector<std::array<std::string, kAssistPageSlots>> AssistItemPages;

// Fills the three tables; building again gives the same contents.
void BuildAssistContent();

// The sample images the lessons name, by the name a lesson quotes
// ("OrvaMatch\\Switch1" is the file OrvaMatch/Switch1.bmp under the
// images folder).
std::vector<std::string> AssistSampleNames();
// Writes every sample image under `folder` (generated, grey or colour
// BMP files); the number written.
int WriteAssistSamples(const std::string& folder);

}  // namespace lumarix::frontend
