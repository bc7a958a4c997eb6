// placeholder so the library has a translation unit until its first operation lands
namespace lumarix::imaging_detail { int placeholder_ = 0; }
