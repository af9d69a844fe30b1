// Per-pixel point and spot lighting (effect kinds 2 and 3): plain, normal
// mapped and with a projected texture, for one, two or three light sources.
// Every technique is a single pass that sums its light sources; the "Trans"
// variants blend with the material's diffuse alpha. The light model is
// described in docs/effects.md.

struct Material {
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
    vec4 emissive;
    float shininess;
};

// One light source: position and spot direction in world space, cone
// angles in radians (whole cone), radius in world units (0: dark).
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

// The projector: a spot light that carries the texture gTex.
struct Projector {
    vec4 ambient;
    vec4 diffuse;
    vec4 spec;
    vec3 posW;
    vec3 dirW;
    float spotPower;
};

param mat4 worldMatrix;
param mat4 worldViewProjectionMatrix;
param mat4 worldInverseTransposeMatrix;
param vec3 cameraPos;
param vec4 globalAmbient;
param Material material;
param PointLight lights[5];
param sampler2D colorMapTexture;
param sampler2D normalMapTexture;
param sampler2D gTex;
param mat4 gLightWVP;
param Projector gLight;

common {
    // Blinn-Phong factor; a shininess of 0 or less has no highlight.
    float Highlight(vec3 N, vec3 L, vec3 V) {
        if (material.shininess <= 0.0 || dot(N, L) <= 0.0) return 0.0;
        return pow(max(dot(N, normalize(L + V)), 0.0), material.shininess);
    }

    // What a light's cone needs, from its parameters alone: the cosines of
    // the outer and inner half angles, 1 for a spot light (0 otherwise), and
    // 1 for a smooth edge; the terms stage works them out, so that no pixel
    // or vertex pays for the cosines.
    vec4 Cone(PointLight l) {
        bool spot = l.spotOuterCone > 0.0 && dot(l.dir, l.dir) > 1e-12;
        float cosOuter = cos(0.5 * l.spotOuterCone);
        float cosInner = cos(0.5 * clamp(l.spotInnerCone, 0.0, l.spotOuterCone));
        return vec4(cosOuter, cosInner, spot ? 1.0 : 0.0, cosInner - cosOuter > 1e-5 ? 1.0 : 0.0);
    }
    vec3 ConeAxis(PointLight l) {
        return dot(l.dir, l.dir) > 1e-12 ? normalize(l.dir) : vec3(0.0);
    }

    // Fall-off over the radius and the spot cone; 0 outside the light.
    float Reach(PointLight l, vec4 cone, vec3 axis, vec3 P, out vec3 L) {
        vec3 D = l.pos - P;
        float d = length(D);
        L = d > 1e-6 ? D / d : vec3(0.0, 1.0, 0.0);
        if (l.radius <= 0.0) return 0.0;
        float a = clamp(1.0 - d / l.radius, 0.0, 1.0);
        float att = a * a;
        if (cone.z > 0.5) {
            float rho = dot(-L, axis);
            att *= cone.w > 0.5 ? smoothstep(cone.x, cone.y, rho) : step(cone.x, rho);
        }
        return att;
    }

    // A light's colours times the material's, from the parameters alone: the
    // terms stage works them out so that no pixel multiplies them.
    void Tints(PointLight l, out vec3 ambient, out vec3 diffuse, out vec3 specular) {
        ambient = l.ambient.rgb * material.ambient.rgb;
        diffuse = l.diffuse.rgb * material.diffuse.rgb;
        specular = l.specular.rgb * material.specular.rgb;
    }
    // What lights a surface before any source: emissive and the scene's ambient.
    vec3 BaseLight() { return material.emissive.rgb + globalAmbient.rgb * material.ambient.rgb; }

    // Light of one source: .rgb lit by the texture (ambient and diffuse),
    // the returned highlight not. tint: the source's ambient, diffuse and
    // specular colours times the material's.
    vec3 Contribution(PointLight l, vec4 cone, vec3 axis, vec3 tint[3], vec3 P, vec3 N, vec3 V,
                      out vec3 highlight) {
        vec3 L;
        float att = Reach(l, cone, axis, P, L);
        float ndl = max(dot(N, L), 0.0);
        highlight = tint[2] * Highlight(N, L, V) * att;
        return (tint[0] + tint[1] * ndl) * att;
    }

    // The whole light model for `count` light sources (their cones, axes,
    // tints and the base light from the terms stage, .xyz of each), plus
    // what `extra` adds (the projector) to the lit and the specular part.
    vec4 Shade(int count, vec4 cones[3], vec4 axes[3], vec4 base, vec4 tints[9], vec3 P, vec3 N, vec4 texel,
               vec3 extraLit, vec3 extraHighlight) {
        vec3 V = normalize(cameraPos - P);
        vec3 lit = base.xyz + extraLit;
        vec3 highlight = extraHighlight;
        for (int i = 0; i < count; ++i) {
            vec3 s;
            vec3 tint[3] = vec3[3](tints[3 * i].xyz, tints[3 * i + 1].xyz, tints[3 * i + 2].xyz);
            lit += Contribution(lights[i], cones[i], axes[i].xyz, tint, P, N, V, s);
            highlight += s;
        }
        return vec4(clamp(lit, 0.0, 1.0) * texel.rgb + highlight, material.diffuse.a * texel.a);
    }

    // The normal from a tangent-space normal map; without a tangent frame
    // the interpolated normal.
    vec3 MappedNormal(vec3 N, vec3 T, vec3 B, vec3 texel) {
        if (dot(T, T) < 1e-12) return N;
        T = normalize(T - N * dot(N, T));
        B = dot(B, B) < 1e-12 ? cross(N, T) : normalize(B);
        vec3 n = texel * 2.0 - 1.0;
        return normalize(T * n.x + B * n.y + N * n.z);
    }

    // What of the projector depends on its parameters alone (the terms
    // stage works it out): its spot axis (.xyz, normalised; .w 1 when it
    // has a cone), its ambient and diffuse colours times the material's.
    void ProjectorTerms(out vec4 axis, out vec3 ambient, out vec3 diffuse) {
        bool spot = gLight.spotPower > 0.0 && dot(gLight.dirW, gLight.dirW) > 1e-12;
        axis = spot ? vec4(normalize(gLight.dirW), 1.0) : vec4(0.0);
        ambient = gLight.ambient.rgb * material.ambient.rgb;
        diffuse = gLight.diffuse.rgb * material.diffuse.rgb;
    }

    // What the projector adds where gLightWVP puts its texture; axis,
    // ambient and diffuse from ProjectorTerms.
    void Projected(vec4 clip, vec3 P, vec3 N, vec4 axis, vec3 ambient, vec3 diffuse, out vec3 lit,
                   out vec3 highlight) {
        lit = vec3(0.0);
        highlight = vec3(0.0);
        if (clip.w <= 1e-6) return;
        vec2 uv = vec2(clip.x / clip.w * 0.5 + 0.5, 0.5 - clip.y / clip.w * 0.5);
        if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) return;
        vec3 t = texture(gTex, uv).rgb;
        vec3 L = gLight.posW - P;
        L = dot(L, L) > 1e-12 ? normalize(L) : N;
        float spot = 1.0;
        if (axis.w > 0.5) spot = pow(max(dot(-L, axis.xyz), 0.0), gLight.spotPower);
        float ndl = max(dot(N, L), 0.0);
        lit = t * (ambient + diffuse * ndl * spot);
        highlight = t * gLight.spec.rgb * material.specular.rgb * Highlight(N, L, normalize(cameraPos - P)) * spot;
    }
}

// What the fragment stages read of the parameters alone, worked out by the
// device once for each set of the values it reads (the outputs are uniforms
// of the other stages): every light's cone, axis and tints, the base light
// and the projector's terms.
terms LitTerms {
    out vec4 tCone[3];
    out vec4 tConeAxis[3];
    out vec4 tBase;
    out vec4 tTints[9];
    out vec4 tProjAxis;
    out vec4 tProjTints[2];
    void main() {
        vec3 pa, pd;
        ProjectorTerms(tProjAxis, pa, pd);
        tProjTints[0] = vec4(pa, 0.0);
        tProjTints[1] = vec4(pd, 0.0);
        for (int i = 0; i < 3; ++i) {
            tCone[i] = Cone(lights[i]);
            tConeAxis[i] = vec4(ConeAxis(lights[i]), 0.0);
            vec3 a, d, s;
            Tints(lights[i], a, d, s);
            tTints[3 * i] = vec4(a, 0.0);
            tTints[3 * i + 1] = vec4(d, 0.0);
            tTints[3 * i + 2] = vec4(s, 0.0);
        }
        tBase = vec4(BaseLight(), 0.0);
    }
}

vertex Lit {
    out vec3 vPos;
    out vec3 vNormal;
    out vec3 vTangent;
    out vec3 vBinormal;
    out vec2 vTex;
    out vec4 vProj;
    void main() {
        vec4 p = vec4(in_Position.xyz, 1.0);
        gl_Position = worldViewProjectionMatrix * p;
        vPos = (worldMatrix * p).xyz;
        vNormal = (worldInverseTransposeMatrix * vec4(in_Normal, 0.0)).xyz;
        vTangent = (worldMatrix * vec4(in_Tangent.xyz, 0.0)).xyz;
        vBinormal = (worldMatrix * vec4(in_Binormal, 0.0)).xyz;
        vTex = in_TexCoord0.xy;
        vProj = gLightWVP * p;
    }
}

// One fragment stage per light count and surface; the counts are constants
// so that the loops unroll.
fragment PerPixel1 {
    in vec3 vPos; in vec3 vNormal; in vec2 vTex;
    out vec4 fragColor;
    void main() { fragColor = Shade(1, tCone, tConeAxis, tBase, tTints, vPos, normalize(vNormal), texture(colorMapTexture, vTex), vec3(0.0), vec3(0.0)); }
}
fragment PerPixel2 {
    in vec3 vPos; in vec3 vNormal; in vec2 vTex;
    out vec4 fragColor;
    void main() { fragColor = Shade(2, tCone, tConeAxis, tBase, tTints, vPos, normalize(vNormal), texture(colorMapTexture, vTex), vec3(0.0), vec3(0.0)); }
}
fragment PerPixel3 {
    in vec3 vPos; in vec3 vNormal; in vec2 vTex;
    out vec4 fragColor;
    void main() { fragColor = Shade(3, tCone, tConeAxis, tBase, tTints, vPos, normalize(vNormal), texture(colorMapTexture, vTex), vec3(0.0), vec3(0.0)); }
}
fragment PerPixelProjected {
    in vec3 vPos; in vec3 vNormal; in vec2 vTex; in vec4 vProj;
    out vec4 fragColor;
    void main() {
        vec3 N = normalize(vNormal);
        vec3 pl, ps;
        Projected(vProj, vPos, N, tProjAxis, tProjTints[0].xyz, tProjTints[1].xyz, pl, ps);
        fragColor = Shade(1, tCone, tConeAxis, tBase, tTints, vPos, N, texture(colorMapTexture, vTex), pl, ps);
    }
}
fragment NormalMapped1 {
    in vec3 vPos; in vec3 vNormal; in vec3 vTangent; in vec3 vBinormal; in vec2 vTex;
    out vec4 fragColor;
    void main() {
        vec3 N = MappedNormal(normalize(vNormal), vTangent, vBinormal, texture(normalMapTexture, vTex).rgb);
        fragColor = Shade(1, tCone, tConeAxis, tBase, tTints, vPos, N, texture(colorMapTexture, vTex), vec3(0.0), vec3(0.0));
    }
}
fragment NormalMapped2 {
    in vec3 vPos; in vec3 vNormal; in vec3 vTangent; in vec3 vBinormal; in vec2 vTex;
    out vec4 fragColor;
    void main() {
        vec3 N = MappedNormal(normalize(vNormal), vTangent, vBinormal, texture(normalMapTexture, vTex).rgb);
        fragColor = Shade(2, tCone, tConeAxis, tBase, tTints, vPos, N, texture(colorMapTexture, vTex), vec3(0.0), vec3(0.0));
    }
}
fragment NormalMapped3 {
    in vec3 vPos; in vec3 vNormal; in vec3 vTangent; in vec3 vBinormal; in vec2 vTex;
    out vec4 fragColor;
    void main() {
        vec3 N = MappedNormal(normalize(vNormal), vTangent, vBinormal, texture(normalMapTexture, vTex).rgb);
        fragColor = Shade(3, tCone, tConeAxis, tBase, tTints, vPos, N, texture(colorMapTexture, vTex), vec3(0.0), vec3(0.0));
    }
}
fragment NormalMappedProjected {
    in vec3 vPos; in vec3 vNormal; in vec3 vTangent; in vec3 vBinormal; in vec2 vTex; in vec4 vProj;
    out vec4 fragColor;
    void main() {
        vec3 N = MappedNormal(normalize(vNormal), vTangent, vBinormal, texture(normalMapTexture, vTex).rgb);
        vec3 pl, ps;
        Projected(vProj, vPos, N, tProjAxis, tProjTints[0].xyz, tProjTints[1].xyz, pl, ps);
        fragColor = Shade(1, tCone, tConeAxis, tBase, tTints, vPos, N, texture(colorMapTexture, vTex), pl, ps);
    }
}

// Opaque: no blending. Trans: blended by alpha over what is behind.
technique PerPixelPointLighting {
    pass P0 { vertex = Lit; fragment = PerPixel1; ZEnable = true; ZWriteEnable = true; AlphaBlendEnable = false; }
}
technique PerPixelPointLightingMultiPass2 {
    pass P0 { vertex = Lit; fragment = PerPixel2; ZEnable = true; ZWriteEnable = true; AlphaBlendEnable = false; }
}
technique PerPixelPointLightingMultiPass3 {
    pass P0 { vertex = Lit; fragment = PerPixel3; ZEnable = true; ZWriteEnable = true; AlphaBlendEnable = false; }
}
technique PerPixelPointLightingProjected {
    pass P0 {
        vertex = Lit; fragment = PerPixelProjected; ZEnable = true; ZWriteEnable = true; AlphaBlendEnable = false;
        gTex.AddressU = Clamp; gTex.AddressV = Clamp; gTex.MinFilter = Linear; gTex.MagFilter = Linear;
    }
}
technique NormalMappingPointLighting {
    pass P0 { vertex = Lit; fragment = NormalMapped1; ZEnable = true; ZWriteEnable = true; AlphaBlendEnable = false; }
}
technique NormalMappingPointLightingMultiPass2 {
    pass P0 { vertex = Lit; fragment = NormalMapped2; ZEnable = true; ZWriteEnable = true; AlphaBlendEnable = false; }
}
technique NormalMappingPointLightingMultiPass3 {
    pass P0 { vertex = Lit; fragment = NormalMapped3; ZEnable = true; ZWriteEnable = true; AlphaBlendEnable = false; }
}
technique NormalMappingPointLightingProjected {
    pass P0 {
        vertex = Lit; fragment = NormalMappedProjected; ZEnable = true; ZWriteEnable = true; AlphaBlendEnable = false;
        gTex.AddressU = Clamp; gTex.AddressV = Clamp; gTex.MinFilter = Linear; gTex.MagFilter = Linear;
    }
}

technique PerPixelPointLightingTrans {
    pass P0 {
        vertex = Lit; fragment = PerPixel1; ZEnable = true;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; BlendOp = Add;
    }
}
technique PerPixelPointLightingMultiPass2Trans {
    pass P0 {
        vertex = Lit; fragment = PerPixel2; ZEnable = true;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; BlendOp = Add;
    }
}
technique PerPixelPointLightingMultiPass3Trans {
    pass P0 {
        vertex = Lit; fragment = PerPixel3; ZEnable = true;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; BlendOp = Add;
    }
}
technique PerPixelPointLightingProjectedTrans {
    pass P0 {
        vertex = Lit; fragment = PerPixelProjected; ZEnable = true;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; BlendOp = Add;
        gTex.AddressU = Clamp; gTex.AddressV = Clamp; gTex.MinFilter = Linear; gTex.MagFilter = Linear;
    }
}
technique NormalMappingPointLightingTrans {
    pass P0 {
        vertex = Lit; fragment = NormalMapped1; ZEnable = true;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; BlendOp = Add;
    }
}
technique NormalMappingPointLightingMultiPass2Trans {
    pass P0 {
        vertex = Lit; fragment = NormalMapped2; ZEnable = true;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; BlendOp = Add;
    }
}
technique NormalMappingPointLightingMultiPass3Trans {
    pass P0 {
        vertex = Lit; fragment = NormalMapped3; ZEnable = true;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; BlendOp = Add;
    }
}
technique NormalMappingPointLightingProjectedTrans {
    pass P0 {
        vertex = Lit; fragment = NormalMappedProjected; ZEnable = true;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; BlendOp = Add;
        gTex.AddressU = Clamp; gTex.AddressV = Clamp; gTex.MinFilter = Linear; gTex.MagFilter = Linear;
    }
}
