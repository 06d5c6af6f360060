/*
 * Writes a tag's word to its Text, looking that Text up first when unset.
 */
#include "catalogue/TagWord.h"

namespace plumora {

void TagWord::Awake() {
  if (!word) word = Handle<Text>(object().GetComponent<Text>());
}

void TagWord::AddText(const std::string& text) {
  if (!word) Awake();
  if (Text* label = word.get()) label->text = text;
  onTextAdded.Invoke();
}

}  // namespace plumora
