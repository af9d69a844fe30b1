// A terms program on GL (IDirect3DDevice9::CreateTermsProgram): a vertex
// stage alone, run on one point with the rasteriser off, its outputs caught
// by transform feedback and read back. The values are llvmpipe's own (its
// cosine, its square root), so a fragment stage that reads them as uniforms
// sees the bits a vertex stage of the same expressions would hand on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/glcontext.h"
#include "platform/d3d9/resources.h"

// Null (the compiler's or linker's words in *errors) if the stage does not
// build or an output is not a vec4 the stage writes.
ProgramImpl* D3D9MakeGLTermsProgram(std::shared_ptr<DeviceLink> link, std::shared_ptr<GLContext> ctx,
                                    const char* vs, const std::vector<std::string>& outputs, std::string* errors);
