// Parallax normal mapping with one point or spot light (effect kind 4). The
// light is the plain parameter `light`; the light model is that of
// lights.fx (docs/effects.md).

struct Material {
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
    vec4 emissive;
    float shininess;
};

struct PointLight {
    vec3 dir;
    vec3 pos;
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
    float spotInnerCone;
    float spotOuterCone;
    float radius;
};

param mat4 worldMatrix;
param mat4 worldViewProjectionMatrix;
param mat4 worldInverseTransposeMatrix;
param vec3 cameraPos;
// Height h of the height map moves the texture by (h * scale + bias)
// along the view direction in tangent space.
param vec2 scaleBias = vec2(0.04, -0.02);
param vec4 globalAmbient;
param Material material;
param PointLight light;
param sampler2D colorMapTexture;
param sampler2D normalMapTexture;
param sampler2D heightMapTexture;

common {
    float Highlight(vec3 N, vec3 L, vec3 V) {
        if (material.shininess <= 0.0 || dot(N, L) <= 0.0) return 0.0;
        return pow(max(dot(N, normalize(L + V)), 0.0), material.shininess);
    }

    float Reach(vec3 P, out vec3 L) {
        vec3 D = light.pos - P;
        float d = length(D);
        L = d > 1e-6 ? D / d : vec3(0.0, 1.0, 0.0);
        if (light.radius <= 0.0) return 0.0;
        float a = clamp(1.0 - d / light.radius, 0.0, 1.0);
        float att = a * a;
        if (light.spotOuterCone > 0.0 && dot(light.dir, light.dir) > 1e-12) {
            float cosOuter = cos(0.5 * light.spotOuterCone);
            float cosInner = cos(0.5 * clamp(light.spotInnerCone, 0.0, light.spotOuterCone));
            float rho = dot(-L, normalize(light.dir));
            att *= cosInner - cosOuter > 1e-5 ? smoothstep(cosOuter, cosInner, rho) : step(cosOuter, rho);
        }
        return att;
    }

    vec4 Shade(vec3 P, vec3 N, vec4 texel) {
        vec3 V = normalize(cameraPos - P);
        vec3 L;
        float att = Reach(P, L);
        float ndl = max(dot(N, L), 0.0);
        vec3 lit = material.emissive.rgb + globalAmbient.rgb * material.ambient.rgb +
                   (light.ambient.rgb * material.ambient.rgb + light.diffuse.rgb * material.diffuse.rgb * ndl) * att;
        vec3 highlight = light.specular.rgb * material.specular.rgb * Highlight(N, L, V) * att;
        return vec4(clamp(lit, 0.0, 1.0) * texel.rgb + highlight, material.diffuse.a * texel.a);
    }
}

vertex Parallax {
    out vec3 vPos;
    out vec3 vNormal;
    out vec3 vTangent;
    out vec3 vBinormal;
    out vec2 vTex;
    void main() {
        vec4 p = vec4(in_Position.xyz, 1.0);
        gl_Position = worldViewProjectionMatrix * p;
        vPos = (worldMatrix * p).xyz;
        vNormal = (worldInverseTransposeMatrix * vec4(in_Normal, 0.0)).xyz;
        vTangent = (worldMatrix * vec4(in_Tangent.xyz, 0.0)).xyz;
        vBinormal = (worldMatrix * vec4(in_Binormal, 0.0)).xyz;
        vTex = in_TexCoord0.xy;
    }
}

fragment ParallaxLit {
    in vec3 vPos; in vec3 vNormal; in vec3 vTangent; in vec3 vBinormal; in vec2 vTex;
    out vec4 fragColor;
    void main() {
        vec3 N = normalize(vNormal);
        vec2 uv = vTex;
        vec3 T = vTangent, B = vBinormal;
        bool framed = dot(T, T) > 1e-12;
        if (framed) {
            T = normalize(T - N * dot(N, T));
            B = dot(B, B) < 1e-12 ? cross(N, T) : normalize(B);
            vec3 V = normalize(cameraPos - vPos);
            float h = texture(heightMapTexture, vTex).r;
            uv += (h * scaleBias.x + scaleBias.y) * vec2(dot(V, T), dot(V, B));
            vec3 n = texture(normalMapTexture, uv).rgb * 2.0 - 1.0;
            N = normalize(T * n.x + B * n.y + N * n.z);
        }
        fragColor = Shade(vPos, N, texture(colorMapTexture, uv));
    }
}

technique ParallaxNormalMappingPointLighting {
    pass P0 { vertex = Parallax; fragment = ParallaxLit; ZEnable = true; ZWriteEnable = true; AlphaBlendEnable = false; }
}
technique ParallaxNormalMappingPointLightingTrans {
    pass P0 {
        vertex = Parallax; fragment = ParallaxLit; ZEnable = true;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; BlendOp = Add;
    }
}
