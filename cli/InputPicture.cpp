// One input of a batch read into a plain picture, or the one-line reason it cannot be.
#include "InputPicture.h"

#include "Exception.h"
#include "PictureFile.h"
#include "Platform.h"

#include <new>
#include <vector>

namespace lumaqc {

ReadPicture ReadInput(const std::string& path, const lumaq::PictureLimits& limits) {
    ReadPicture read;
    try {
        if (path != "-") {
            read.picture = lumaq::ReadPictureFile(path, limits);
            return read;
        }
        std::vector<unsigned char> bytes;
        if (ReadStandardInput(bytes, lumaq::LargestPictureFile, read.failure))
            read.picture = lumaq::ReadPictureData(bytes, "", limits);
    } catch (const lumaq::Exception& error) {
        read.failure = error.Message();
    } catch (const std::bad_alloc&) {
        read.failure = "not enough memory to read the picture";
    }
    return read;
}

} // namespace lumaqc
