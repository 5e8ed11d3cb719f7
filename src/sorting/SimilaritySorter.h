#pragma once
// The similar-image ranking over shared cells. Runs on the caller's thread; the
// cells' feature vectors are read in place and must not change during the call.

#include "sorting/SimilarityArray.h"

namespace vorla {

class SimilaritySorter {
  public:
    // Reorders array.places nearest first by the distance of sortBySimilarity, with
    // the first 50 values weighted by array.firstDimensionsWeight; references are
    // never changed. The first SSM::featureVectorLength values are compared:
    // candidates shorter than that stay, in their old order, after the ranked ones,
    // and shorter references are not used. Nothing happens when places or
    // references is empty, or when no reference is long enough.
    static void sort(SimilarityArray& array, int expandCount);
};

}  // namespace vorla
