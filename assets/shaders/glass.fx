// Glass (effect kind 9): the cube map reflected by the surface, stronger at
// grazing angles, blended over what lies behind.

param mat4 world;
param mat4 wvp;
param mat4 worldIT;
param mat4 viewI;
param samplerCube cubeMap;

vertex Glass {
    out vec3 vNormal;
    out vec3 vPos;
    void main() {
        vec4 p = vec4(in_Position.xyz, 1.0);
        gl_Position = wvp * p;
        vPos = (world * p).xyz;
        vNormal = (worldIT * vec4(in_Normal, 0.0)).xyz;
    }
}

fragment GlassColour {
    in vec3 vNormal;
    in vec3 vPos;
    out vec4 fragColor;
    void main() {
        // The camera sits at the translation of the inverse view.
        vec3 eye = (viewI * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
        vec3 N = dot(vNormal, vNormal) > 1e-12 ? normalize(vNormal) : vec3(0.0, 1.0, 0.0);
        vec3 I = vPos - eye;
        I = dot(I, I) > 1e-12 ? normalize(I) : vec3(0.0, 0.0, 1.0);
        vec3 r = texture(cubeMap, reflect(I, N)).rgb;
        float fresnel = 0.1 + 0.9 * pow(1.0 - clamp(dot(-I, N), 0.0, 1.0), 3.0);
        vec3 tint = vec3(0.75, 0.85, 0.9);
        fragColor = vec4(mix(tint * 0.3, r, fresnel) + tint * 0.1, 0.35 + 0.5 * fresnel);
    }
}

technique Glass {
    pass P0 {
        vertex = Glass; fragment = GlassColour; ZEnable = true;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; BlendOp = Add;
        cubeMap.MinFilter = Linear; cubeMap.MagFilter = Linear;
    }
}
