#pragma once
// The GL 1.1 (and ARB multitexture) enum values of the subset that GLES 2 does not define.
// The layer's own sources include GLES2/gl2.h and this, never the desktop GL header.

#include <GLES2/gl2.h>

#define FIXEDGL_ENUM(name, value) constexpr GLenum k##name = value;

namespace fixedgl {
// Primitives
FIXEDGL_ENUM(Quads, 0x0007)
// Capabilities
FIXEDGL_ENUM(AlphaTest, 0x0BC0)
FIXEDGL_ENUM(Fog, 0x0B60)
FIXEDGL_ENUM(Lighting, 0x0B50)
FIXEDGL_ENUM(Light0, 0x4000)
FIXEDGL_ENUM(TextureGenS, 0x0C60)
FIXEDGL_ENUM(TextureGenT, 0x0C61)
FIXEDGL_ENUM(VertexArray, 0x8074)
FIXEDGL_ENUM(NormalArray, 0x8075)
FIXEDGL_ENUM(ColorArray, 0x8076)
FIXEDGL_ENUM(TextureCoordArray, 0x8078)
// Matrices
FIXEDGL_ENUM(Modelview, 0x1700)
FIXEDGL_ENUM(Projection, 0x1701)
FIXEDGL_ENUM(MatrixModeName, 0x0BA0)
FIXEDGL_ENUM(ModelviewMatrix, 0x0BA6)
FIXEDGL_ENUM(ProjectionMatrix, 0x0BA7)
FIXEDGL_ENUM(ModelviewStackDepth, 0x0BA3)
FIXEDGL_ENUM(ProjectionStackDepth, 0x0BA4)
FIXEDGL_ENUM(StackOverflow, 0x0503)
FIXEDGL_ENUM(StackUnderflow, 0x0504)
// Lighting, shading
FIXEDGL_ENUM(Position, 0x1203)
FIXEDGL_ENUM(ShadeModelName, 0x0B54)
FIXEDGL_ENUM(Flat, 0x1D00)
FIXEDGL_ENUM(Smooth, 0x1D01)
// Fog
FIXEDGL_ENUM(FogDensity, 0x0B62)
FIXEDGL_ENUM(FogStart, 0x0B63)
FIXEDGL_ENUM(FogEnd, 0x0B64)
FIXEDGL_ENUM(FogMode, 0x0B65)
FIXEDGL_ENUM(FogColor, 0x0B66)
FIXEDGL_ENUM(Linear, 0x2601)
FIXEDGL_ENUM(Exp, 0x0800)
FIXEDGL_ENUM(Exp2, 0x0801)
// Alpha test
FIXEDGL_ENUM(AlphaTestFunc, 0x0BC1)
FIXEDGL_ENUM(AlphaTestRef, 0x0BC2)
// Texturing
FIXEDGL_ENUM(TextureEnv, 0x2300)
FIXEDGL_ENUM(TextureEnvMode, 0x2200)
FIXEDGL_ENUM(Modulate, 0x2100)
FIXEDGL_ENUM(Replace, 0x1E01)
FIXEDGL_ENUM(S, 0x2000)
FIXEDGL_ENUM(T, 0x2001)
FIXEDGL_ENUM(TextureGenMode, 0x2500)
FIXEDGL_ENUM(SphereMap, 0x2402)
FIXEDGL_ENUM(Clamp, 0x2900)
FIXEDGL_ENUM(TextureBinding2D, 0x8069)
FIXEDGL_ENUM(ActiveTextureName, 0x84E0)
FIXEDGL_ENUM(ClientActiveTexture, 0x84E1)
FIXEDGL_ENUM(MaxTextureUnits, 0x84E2)
FIXEDGL_ENUM(CurrentColor, 0x0B00)
FIXEDGL_ENUM(CurrentNormal, 0x0B02)
FIXEDGL_ENUM(CurrentTextureCoords, 0x0B03)
FIXEDGL_ENUM(BlendSrc, 0x0BE1)
FIXEDGL_ENUM(BlendDst, 0x0BE0)
FIXEDGL_ENUM(Compile, 0x1300)
FIXEDGL_ENUM(ListIndex, 0x0B33)
FIXEDGL_ENUM(ListMode, 0x0B30)
// Texture formats of GL 1.0 (components as the internal format)
FIXEDGL_ENUM(Three, 3)
FIXEDGL_ENUM(Four, 4)
} // namespace fixedgl

#undef FIXEDGL_ENUM
