#pragma once
// Layout of the 117-float feature vector that places every image on the map:
//   [0, descriptorLength)                 hand-crafted colour and layout
//                                         descriptor, signed bytes as floats
//   [descriptorLength, meanColorFeatureIndex)
//                                         classifier features, projected and
//                                         scaled to a Euclidean length of 200
//   [meanColorFeatureIndex, featureVectorLength)
//                                         saturation-weighted mean colour,
//                                         red, green, blue in 0..1
// Use these names, never the numbers.

namespace vorla {

inline constexpr int descriptorLength = 50;
inline constexpr int descriptorImageSize = 64;
inline constexpr int classifierFeatureCount = 64;
inline constexpr int meanColorFeatureIndex = descriptorLength + classifierFeatureCount;
inline constexpr int featureVectorLength = meanColorFeatureIndex + 3;

// Stored beside the archived vectors; a stored text that differs makes every
// vector be computed again, so any change to how a vector is computed must
// change it. Its parts: the descriptor's name with its separator
// ("Dravim2-SIZE-64 + "), the classifier's ("MobileNet_AvgPool_PCA64"), " + "
// and the mean colour's ("MeanColor-weighted-by-Saturation2").
inline constexpr char featureVersion[] =
    "Dravim2-SIZE-64 + MobileNet_AvgPool_PCA64 + MeanColor-weighted-by-Saturation2";

}  // namespace vorla
