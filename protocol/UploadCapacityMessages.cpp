/*
 * Compiles the reading and writing of the capacity, inquiry and coupon documents once, for all the
 * files that include the header. Each line answers an extern declaration there, so a new document
 * type needs a line in both places: with the extern declaration alone, the linker can be left
 * without the members it looks for.
 */
#include "protocol/UploadCapacityMessages.h"

// Reading and writing of the header's documents, declared extern there.
template class BoundDocument<csm::GetUploadCapacity>;
template class BoundDocument<csm::Size>;
template class BoundDocument<csm::ImageThumb>;
template class BoundDocument<csm::ImageSmallPreview>;
template class BoundDocument<csm::ImageLargePreview>;
template class BoundDocument<csm::VideoThumb>;
template class BoundDocument<csm::VideoMultiFramePreview>;
template class BoundDocument<csm::AudioThumb>;
template class BoundDocument<csm::VideoClip>;
template class BoundDocument<csm::AudioClip>;
template class BoundDocument<csm::ImageUploadCapacity>;
template class BoundDocument<csm::VideoUploadCapacity>;
template class BoundDocument<csm::AudioUploadCapacity>;
template class BoundDocument<csm::GetUploadCapacityResponse>;
template class BoundDocument<csm::UploadInquiryFile>;
template class BoundDocument<csm::UploadInquiryRequest>;
template class BoundDocument<csm::RequiredFiles>;
template class BoundDocument<csm::UploadInquiryResponse>;
template class BoundDocument<csm::ClaimCoupon>;
template class BoundDocument<csm::ClaimCouponResponse>;
