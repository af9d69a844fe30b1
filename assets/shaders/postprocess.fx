// The full-screen pass (effect kind 10): the scene, drawn into
// sceneMapTexture, is copied to the screen. The quad's corners carry the
// texture coordinates 0 to 1, which also place them: the engine's quad is
// pre-transformed (pixel coordinates), a test's may lie in clip space.

param sampler2D sceneMapTexture;
// Seconds since the engine started, for effects that change over time.
param float fTimer;

vertex Quad {
    out vec2 vTex;
    void main() {
        vTex = in_TexCoord0.xy;
        gl_Position = vec4(in_TexCoord0.x * 2.0 - 1.0, 1.0 - in_TexCoord0.y * 2.0, 0.0, 1.0);
    }
}

fragment Copy {
    in vec2 vTex;
    out vec4 fragColor;
    void main() {
        // Pixel centres lie half a pixel off the corners' coordinates: step
        // half a pixel on so that each pixel reads its own texel.
        vec2 uv = vTex + 0.5 * vec2(abs(dFdx(vTex.x)), abs(dFdy(vTex.y)));
        fragColor = vec4(texture(sceneMapTexture, uv).rgb, 1.0);
    }
}

technique PostProcess {
    pass P0 {
        vertex = Quad; fragment = Copy;
        ZEnable = false; ZWriteEnable = false; AlphaBlendEnable = false; CullMode = None;
        sceneMapTexture.AddressU = Clamp; sceneMapTexture.AddressV = Clamp;
        sceneMapTexture.MinFilter = Linear; sceneMapTexture.MagFilter = Linear; sceneMapTexture.MipFilter = None;
    }
}
