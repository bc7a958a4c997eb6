// The cross filters and the three-pixel filters along X and Y.
#include "ImgFilter.h"
#include "filter/FilterPasses.h"
#include "filter/RowFilterEntry.h"

using namespace lumarix::imaging;

// Gives the cross filters and the three-pixel filters along X and Y their entry points, with no
// pixel loop here: each function pairs a trace name with a rule code from NeighbourRows.h and
// passes both on with the two regions. Laplacian4 and Highpass1 go through EngineFilterEntry and
// add an EngineFilter code, the others go through ReplicatingFilter. The functions before the
// namespace block are global, while those inside it are the passes that FilterPasses.h declares.
void ImgConvolLaplacian4(YROIBW8* s, YROIBW8* d) {
  EngineFilterEntry("ImgConvolLaplacian4 (BW8)", kLaplacian4, EngineFilter::kLaplacian4, s, d);
}
// The rule takes the absolute value of 5c minus the four direct neighbours: c = 10 among
// neighbours of 40 gives |50 - 160| = 110, where kHighpass2 clips a negative result to 0.
void ImgConvolHighpass1(YROIBW8* s, YROIBW8* d) {
  EngineFilterEntry("ImgConvolHighpass1 (BW8)", kHighpass1, EngineFilter::kHighpass1, s, d);
}
void ImgConvolGradient(YROIBW8* s, YROIBW8* d) { ReplicatingFilter("ImgConvolGradient (BW8)", kGradientCross, s, d); }

void ImgConvolLaplacianY(YROIBW8* s, YROIBW8* d) {
  ReplicatingFilter("ImgConvolLaplacianY (BW8)", kLaplacianY, s, d, "KelConvolLaplacianY", "KelMMXConvolLaplacianY");
}
void ImgConvolGradientY(YROIBW8* s, YROIBW8* d) {
  ReplicatingFilter("ConvolGradientY (BW8)", kGradientY, s, d, "KelConvolGradientY", "KelMMXConvolGradientY");
}
void ImgConvolLaplacianX(YROIBW8* s, YROIBW8* d) { ReplicatingFilter("ImgConvolLaplacianX (BW8)", kLaplacianX, s, d); }
void ImgConvolGradientX(YROIBW8* s, YROIBW8* d) { ReplicatingFilter("ImgConvolGradientX (BW8)", kGradientX, s, d); }

namespace lumarix::imaging {

void ImgDilateXY(YROIBW8* s, YROIBW8* d) { ReplicatingFilter("ImgDilateXY (BW8)", kDilateCross, s, d); }
void ImgErodeXY(YROIBW8* s, YROIBW8* d) { ReplicatingFilter("ImgErodeXY (BW8)", kErodeCross, s, d); }

void ImgConvolGaussianY(YROIBW8* s, YROIBW8* d) {
  ReplicatingFilter("ImgConvolGaussianY (BW8)", kGaussianY, s, d, "KelConvolGaussianY", "KelMMXConvolGaussianY");
}
void ImgConvolUniformY(YROIBW8* s, YROIBW8* d) { ReplicatingFilter("ConvolUniformY (BW8)", kUniformY, s, d); }
void ImgDilateY(YROIBW8* s, YROIBW8* d) { ReplicatingFilter("ImgDilateY (BW8)", kDilateY, s, d); }
void ImgErodeY(YROIBW8* s, YROIBW8* d) { ReplicatingFilter("ImgErodeY (BW8)", kErodeY, s, d); }

void ImgConvolGaussianX(YROIBW8* s, YROIBW8* d) { ReplicatingFilter("ImgConvolGaussianX (BW8)", kGaussianX, s, d); }
void ImgConvolUniformX(YROIBW8* s, YROIBW8* d) { ReplicatingFilter("ImgConvolUniformX (BW8)", kUniformX, s, d); }
void ImgDilateX(YROIBW8* s, YROIBW8* d) { ReplicatingFilter("ImgDilateX (BW8)", kDilateX, s, d); }
void ImgErodeX(YROIBW8* s, YROIBW8* d) { ReplicatingFilter("ImgErodeX (BW8)", kErodeX, s, d); }

}  // namespace lumarix::imaging
