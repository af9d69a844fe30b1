// Water with two scrolling wave maps (effect kind 6): their normals bend
// the look-up into the reflection and refraction maps and give the sun its
// highlight; the water colour tints the refraction.

param mat4 World;
param mat4 WorldViewProj;
param vec4 WaterColor = vec4(0.1, 0.3, 0.4, 1.0);
param vec3 SunDirection = vec3(0.0, -1.0, 0.0);
param vec4 SunColor = vec4(1.0, 0.95, 0.8, 1.0);
param float SunFactor = 1.0;
param float SunPower = 64.0;
param vec3 EyePos;
param vec2 WaveMapOffset0;
param vec2 WaveMapOffset1;
param sampler2D ReflectMap;
param sampler2D RefractMap;
param sampler2D WaveMap0;
param sampler2D WaveMap1;
param float TexScale = 1.0;

vertex Water {
    out vec2 vWave0;
    out vec2 vWave1;
    out vec4 vClip;
    out vec3 vPos;
    void main() {
        vec4 p = vec4(in_Position.xyz, 1.0);
        vec2 uv = in_TexCoord0.xy * TexScale;
        vWave0 = uv + WaveMapOffset0;
        vWave1 = uv + WaveMapOffset1;
        vPos = (World * p).xyz;
        vClip = WorldViewProj * p;
        gl_Position = vClip;
    }
}

fragment WaterColour {
    in vec2 vWave0;
    in vec2 vWave1;
    in vec4 vClip;
    in vec3 vPos;
    out vec4 fragColor;
    void main() {
        vec3 n0 = texture(WaveMap0, vWave0).rgb * 2.0 - 1.0;
        vec3 n1 = texture(WaveMap1, vWave1).rgb * 2.0 - 1.0;
        vec3 n = n0 + n1;
        vec3 N = normalize(vec3(n.x, max(n.z, 0.1), n.y));
        float w = abs(vClip.w) > 1e-6 ? vClip.w : 1e-6;
        vec2 uv = clamp(vec2(vClip.x / w * 0.5 + 0.5, 0.5 - vClip.y / w * 0.5) + N.xz * 0.03, 0.0, 1.0);
        vec3 V = EyePos - vPos;
        V = dot(V, V) > 1e-12 ? normalize(V) : vec3(0.0, 1.0, 0.0);
        float fresnel = pow(1.0 - clamp(dot(V, N), 0.0, 1.0), 2.0);
        vec3 refl = texture(ReflectMap, uv).rgb;
        vec3 refr = mix(texture(RefractMap, uv).rgb, WaterColor.rgb, 0.5);
        vec3 L = dot(SunDirection, SunDirection) > 1e-12 ? normalize(-SunDirection) : vec3(0.0, 1.0, 0.0);
        float sun = SunFactor * pow(max(dot(reflect(-L, N), V), 0.0), max(SunPower, 1.0));
        fragColor = vec4(mix(refr, refl, fresnel) + SunColor.rgb * sun, 1.0);
    }
}

technique Water {
    pass P0 {
        vertex = Water; fragment = WaterColour; ZEnable = true; ZWriteEnable = true; AlphaBlendEnable = false;
        WaveMap0.AddressU = Wrap; WaveMap0.AddressV = Wrap; WaveMap1.AddressU = Wrap; WaveMap1.AddressV = Wrap;
        ReflectMap.AddressU = Clamp; ReflectMap.AddressV = Clamp; RefractMap.AddressU = Clamp; RefractMap.AddressV = Clamp;
    }
}
