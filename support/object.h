// TObject: the common base of the translator's classes. Every class names itself through
// ClassName (the first virtual operation of the object model) and releases what it owns in
// its destructor. Objects start zero-filled: every field has a zero initialiser.
#pragma once

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;

  // The class's name as a constant text.
  virtual const char* ClassName() const { return "TObject"; }
};
