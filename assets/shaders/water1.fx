// Reflecting water, two ways (effect kinds 5 and 8 read this file with
// their own parameter names).
//  "Water" (kind 5): reflection and refraction maps looked up where the
//  surface point falls in the reflected and the normal view, moved by a
//  scrolling bump map, mixed by the viewing angle.
//  "WaterEnvironment" (kind 8): a normal map scrolled over the surface
//  mixes the environment cube map, the reflection and refraction maps and a
//  sun highlight into the water colour.
// The program's texture stages end at 8, and samplers take stages in their
// order here: kind 5 has stages 0 to 2, kind 8 samples stages 3 to 7;
// "Heightmap" and "noiseXZ" are declared for kind 8's table only.

// Kind 5.
param mat4 xWorld;
param mat4 xView;
param mat4 xReflectionView;
param mat4 xProjection;
param sampler2D xReflectionMap;
param sampler2D xRefractionMap;
param sampler2D xWaterBumpMap;
param float xWaveLength = 0.1;
param float xWaveHeight = 0.3;
param vec3 xCamPos;
param float xTime;
param float xWindForce = 0.002;
param vec3 xWindDirection = vec3(1.0, 0.0, 0.0);
param vec3 xLightDirection = vec3(0.0, -1.0, 0.0);

// Kind 8.
param vec4 view_position;
param mat4 mViewProj;
param mat4 mView;
param vec3 watercolour = vec3(0.1, 0.3, 0.4);
param float LODbias;
param float sun_shininess = 64.0;
param float sun_strength = 1.0;
param vec3 sun_vec = vec3(0.0, 1.0, 0.0);
param float reflrefr_offset = 0.05;
param samplerCube EnvironmentMap;
param sampler2D Reflectionmap;
param sampler2D Refractionmap;
param sampler2D Normalmap;
param sampler2D FresnelMap;
param sampler2D Heightmap;
param sampler2D noiseXZ;

common {
    vec2 ScreenUV(vec4 clip) {
        float w = abs(clip.w) > 1e-6 ? clip.w : 1e-6;
        return vec2(clip.x / w * 0.5 + 0.5, 0.5 - clip.y / w * 0.5);
    }
}

vertex Water {
    out vec4 vClip;
    out vec4 vReflClip;
    out vec2 vBump;
    out vec3 vPos;
    void main() {
        vec4 p = vec4(in_Position.xyz, 1.0);
        vec4 w = xWorld * p;
        vClip = xProjection * (xView * w);
        vReflClip = xProjection * (xReflectionView * w);
        vec3 wind = dot(xWindDirection, xWindDirection) > 1e-12 ? normalize(xWindDirection) : vec3(1.0, 0.0, 0.0);
        vBump = in_TexCoord0.xy / max(xWaveLength, 1e-3) + wind.xz * xTime * xWindForce;
        vPos = w.xyz;
        gl_Position = vClip;
    }
}

fragment WaterColour {
    in vec4 vClip;
    in vec4 vReflClip;
    in vec2 vBump;
    in vec3 vPos;
    out vec4 fragColor;
    void main() {
        vec2 bump = (texture(xWaterBumpMap, vBump).rg - 0.5) * xWaveHeight * 0.1;
        vec3 refl = texture(xReflectionMap, clamp(ScreenUV(vReflClip) + bump, 0.0, 1.0)).rgb;
        vec3 refr = texture(xRefractionMap, clamp(ScreenUV(vClip) + bump, 0.0, 1.0)).rgb;
        vec3 V = xCamPos - vPos;
        V = dot(V, V) > 1e-12 ? normalize(V) : vec3(0.0, 1.0, 0.0);
        vec3 N = normalize(vec3(bump.x * 10.0, 1.0, bump.y * 10.0));
        float fresnel = clamp(1.0 - dot(V, N), 0.0, 1.0);
        vec3 L = dot(xLightDirection, xLightDirection) > 1e-12 ? normalize(-xLightDirection) : vec3(0.0, 1.0, 0.0);
        float highlight = pow(max(dot(reflect(-L, N), V), 0.0), 64.0);
        vec3 dull = vec3(0.3, 0.3, 0.5);
        fragColor = vec4(mix(mix(refr, refl, fresnel), dull, 0.2) + highlight, 1.0);
    }
}

vertex WaterEnvironment {
    out vec2 vTex;
    out vec3 vPos;
    out vec4 vClip;
    void main() {
        vec4 p = vec4(in_Position.xyz, 1.0);
        vTex = in_TexCoord0.xy;
        vPos = p.xyz;
        vClip = mViewProj * p;
        gl_Position = vClip;
    }
}

fragment WaterEnvironmentColour {
    in vec2 vTex;
    in vec3 vPos;
    in vec4 vClip;
    out vec4 fragColor;
    void main() {
        vec3 n = texture(Normalmap, vTex).rgb * 2.0 - 1.0;
        vec3 N = normalize(vec3(n.x, max(n.z, 0.05), n.y));
        vec3 V = view_position.xyz - vPos;
        V = dot(V, V) > 1e-12 ? normalize(V) : vec3(0.0, 1.0, 0.0);
        float facing = clamp(dot(V, N), 0.0, 1.0);
        float fresnel = texture(FresnelMap, vec2(facing, 0.5)).r;
        vec2 uv = clamp(ScreenUV(vClip) + N.xz * reflrefr_offset, 0.0, 1.0);
        vec3 env = texture(EnvironmentMap, reflect(-V, N)).rgb;
        vec3 refl = max(texture(Reflectionmap, uv).rgb, env);
        vec3 refr = mix(texture(Refractionmap, uv).rgb, watercolour, 0.5);
        vec3 S = dot(sun_vec, sun_vec) > 1e-12 ? normalize(sun_vec) : vec3(0.0, 1.0, 0.0);
        float sun = sun_strength * pow(max(dot(reflect(-V, N), S), 0.0), max(sun_shininess, 1.0));
        fragColor = vec4(mix(refr, refl, fresnel) + sun, 1.0);
    }
}

technique Water {
    pass P0 {
        vertex = Water; fragment = WaterColour; ZEnable = true; ZWriteEnable = true; AlphaBlendEnable = false;
        xWaterBumpMap.AddressU = Wrap; xWaterBumpMap.AddressV = Wrap;
        xReflectionMap.AddressU = Clamp; xReflectionMap.AddressV = Clamp;
        xRefractionMap.AddressU = Clamp; xRefractionMap.AddressV = Clamp;
    }
}

technique WaterEnvironment {
    pass P0 {
        vertex = WaterEnvironment; fragment = WaterEnvironmentColour;
        ZEnable = true; ZWriteEnable = true; AlphaBlendEnable = false;
        Normalmap.AddressU = Wrap; Normalmap.AddressV = Wrap;
        FresnelMap.AddressU = Clamp; FresnelMap.AddressV = Clamp;
    }
}
